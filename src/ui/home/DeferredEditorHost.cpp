/*
 * Drives a stack of two pages, placeholder and editor, through two single-shot timers: showProject
 * starts the first, whose timeout builds the editor, and build starts the second, whose timeout
 * brings the editor page to the front. Closing goes through clear, which stops both timers, saves
 * and destroys the editor and returns to the placeholder; a switch to another project and the
 * destructor use it too.
 */
#include "ui/home/DeferredEditorHost.h"

#include "ui/common/BusyBar.h"
#include "ui/common/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillorbit {

DeferredEditorHost::DeferredEditorHost(EditorFactory factory, int delayMs, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)) {
    delay_.setSingleShot(true);
    delay_.setInterval(delayMs);
    connect(&delay_, &QTimer::timeout, this, &DeferredEditorHost::build);
    reveal_.setSingleShot(true);
    // A zero interval fires on a later pass through the event loop, so build has returned before
    // the page is switched.
    reveal_.setInterval(0);
    connect(&reveal_, &QTimer::timeout, this, &DeferredEditorHost::reveal);

    stack_ = new QStackedLayout(this);
    placeholder_ = new QWidget;
    placeholder_->setAutoFillBackground(true);
    QPalette palette = placeholder_->palette();
    palette.setColor(QPalette::Window, Style::color(NamedColor::windowBackground));
    placeholder_->setPalette(palette);
    auto* column = new QVBoxLayout(placeholder_);
    column->setSpacing(12);
    column->addStretch();
    auto* busy = new BusyBar;
    busy->setFixedSize(160, 8);
    column->addWidget(busy, 0, Qt::AlignHCenter);
    auto* opening = new QLabel(QStringLiteral("Opening editor"));
    Style::apply(opening, TextStyle::headline);
    column->addWidget(opening, 0, Qt::AlignHCenter);
    placeholderTitle_ = new QLabel;
    Style::apply(placeholderTitle_, TextStyle::caption, NamedColor::secondary);
    column->addWidget(placeholderTitle_, 0, Qt::AlignHCenter);
    column->addStretch();
    stack_->addWidget(placeholder_);

    editorPage_ = new QWidget;
    auto* page = new QVBoxLayout(editorPage_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    close_ = new QPushButton(QStringLiteral("Close Editor"));
    connect(close_, &QPushButton::clicked, this, &DeferredEditorHost::closeRequested);
    bar->addWidget(close_);
    bar->addStretch();
    page->addLayout(bar);
    stack_->addWidget(editorPage_);
}

// The stack and its pages are still alive here, as the QWidget base deletes child widgets only
// after this body has run.
DeferredEditorHost::~DeferredEditorHost() {
    clear();
}

bool DeferredEditorHost::isReady() const {
    // Between build and reveal the editor exists while the placeholder is still the current page,
    // so both conditions are needed.
    return editor_ != nullptr && stack_->currentWidget() == editorPage_;
}

QString DeferredEditorHost::placeholderTitle() const {
    return placeholderTitle_->text();
}

void DeferredEditorHost::showProject(const RecordingProject& project) {
    // Only the identifier is compared: a new title or other change to the same project has no
    // effect here and has to come through updateProject.
    if (project_ && project_->id == project.id) {
        return;
    }
    // Must come before the assignment below, because clear resets project_.
    clear();
    project_ = project;
    QFontMetrics metrics(placeholderTitle_->font());
    placeholderTitle_->setText(metrics.elidedText(project.title, Qt::ElideRight, 480));
    stack_->setCurrentWidget(placeholder_);
    delay_.start();
}

void DeferredEditorHost::updateProject(const RecordingProject& project) {
    if (!project_ || project_->id != project.id) {
        return;
    }
    project_ = project;
    // While the editor is not built yet, storing the project is enough, since build reads project_
    // when the delay ends.
    if (editor_) {
        editor_->projectUpdated(project);
    }
}

void DeferredEditorHost::clear() {
    delay_.stop();
    reveal_.stop();
    if (editor_) {
        // The result is taken before the editor is destroyed and reported afterwards, so a slot
        // connected directly to saveFailed finds editor() null but project() still set to the
        // project being closed.
        const std::optional<QString> failure = editor_->saveOnClose();
        editor_.reset();
        if (failure) {
            emit saveFailed(*failure);
        }
    }
    project_.reset();
    stack_->setCurrentWidget(placeholder_);
}

void DeferredEditorHost::build() {
    if (!project_ || !factory_) {
        return;
    }
    editor_ = factory_(*project_, editorPage_);
    // Without an editor the reveal timer is not started, so the placeholder stays in front.
    if (!editor_) {
        return;
    }
    editorPage_->layout()->addWidget(editor_->widget());
    reveal_.start();
}

void DeferredEditorHost::reveal() {
    if (editor_) {
        stack_->setCurrentWidget(editorPage_);
        emit editorShown();
    }
}

}  // namespace quillorbit
