#include "platform/capture/KeyboardLayout.h"

#include "platform/capture/CaptureBackendError.h"
#include "platform/capture/XcbConnection.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstring>

namespace quillorbit {

namespace {

struct ContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using StatePtr = std::unique_ptr<xkb_state, StateDeleter>;

// Virtual key codes by XKB key name: the names say where a key sits on the keyboard, whatever
// the layout or the server's key-code numbering.
struct NamedCode {
    const char* name;
    quint16 code;
};
constexpr NamedCode kCodesByKeyName[] = {
    // Number row.
    {"TLDE", 50},
    {"AE01", 18},
    {"AE02", 19},
    {"AE03", 20},
    {"AE04", 21},
    {"AE05", 23},
    {"AE06", 22},
    {"AE07", 26},
    {"AE08", 28},
    {"AE09", 25},
    {"AE10", 29},
    {"AE11", 27},
    {"AE12", 24},
    {"BKSP", 51},
    // Top letter row.
    {"TAB", 48},
    {"AD01", 12},
    {"AD02", 13},
    {"AD03", 14},
    {"AD04", 15},
    {"AD05", 17},
    {"AD06", 16},
    {"AD07", 32},
    {"AD08", 34},
    {"AD09", 31},
    {"AD10", 35},
    {"AD11", 33},
    {"AD12", 30},
    {"BKSL", 42},
    // Home row.
    {"AC01", 0},
    {"AC02", 1},
    {"AC03", 2},
    {"AC04", 3},
    {"AC05", 5},
    {"AC06", 4},
    {"AC07", 38},
    {"AC08", 40},
    {"AC09", 37},
    {"AC10", 41},
    {"AC11", 39},
    {"RTRN", 36},
    // Bottom row.
    {"AB01", 6},
    {"AB02", 7},
    {"AB03", 8},
    {"AB04", 9},
    {"AB05", 11},
    {"AB06", 45},
    {"AB07", 46},
    {"AB08", 43},
    {"AB09", 47},
    {"AB10", 44},
    // Named keys.
    {"SPCE", 49},
    {"ESC", 53},
    {"DELE", 117},
    {"LEFT", 123},
    {"RGHT", 124},
    {"DOWN", 125},
    {"UP", 126},
};

// Keys whose press changes modifiers, locks or layouts: they are reported apart from key
// presses, so a press of one alone is no key press.
bool isModifierKeysym(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
           sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock;
}

QString printableText(const char* utf8) {
    const QString text = QString::fromUtf8(utf8);
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return {};
        }
    }
    return text;
}

}  // namespace

struct KeyboardLayout::Impl {
    ContextPtr context;
    KeymapPtr keymap;
    // Follows every raw press and release.
    StatePtr state;
    // Reset before each use to the state with only Shift, Caps Lock, Num Lock and the layout
    // of `state`: gives a key's text ignoring the other modifiers.
    StatePtr plainState;
    // Virtual key code of every X key code; immutable after construction.
    std::array<quint16, 256> codes{};

    xkb_mod_index_t shiftIndex = XKB_MOD_INVALID;
    xkb_mod_index_t lockIndex = XKB_MOD_INVALID;
    xkb_mod_index_t numIndex = XKB_MOD_INVALID;
    xkb_mod_index_t controlIndex = XKB_MOD_INVALID;
    xkb_mod_index_t altIndex = XKB_MOD_INVALID;
    xkb_mod_index_t logoIndex = XKB_MOD_INVALID;

    static std::unique_ptr<Impl> create(ContextPtr context, KeymapPtr keymap);

    xkb_mod_mask_t mask(xkb_mod_index_t index) const {
        return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
    }
    bool active(xkb_mod_index_t index) const {
        return index != XKB_MOD_INVALID &&
               xkb_state_mod_index_is_active(state.get(), index, XKB_STATE_MODS_EFFECTIVE) > 0;
    }
};

std::unique_ptr<KeyboardLayout::Impl> KeyboardLayout::Impl::create(ContextPtr context,
                                                                   KeymapPtr keymap) {
    auto impl = std::make_unique<Impl>();
    impl->context = std::move(context);
    impl->keymap = std::move(keymap);
    impl->state.reset(xkb_state_new(impl->keymap.get()));
    impl->plainState.reset(xkb_state_new(impl->keymap.get()));
    if (!impl->state || !impl->plainState) {
        throw CaptureBackendError(QStringLiteral("keymapUnavailable"),
                                  QStringLiteral("Cannot create a keyboard state."));
    }
    xkb_keymap* km = impl->keymap.get();
    impl->shiftIndex = xkb_keymap_mod_get_index(km, XKB_MOD_NAME_SHIFT);
    impl->lockIndex = xkb_keymap_mod_get_index(km, XKB_MOD_NAME_CAPS);
    impl->numIndex = xkb_keymap_mod_get_index(km, XKB_MOD_NAME_NUM);
    impl->controlIndex = xkb_keymap_mod_get_index(km, XKB_MOD_NAME_CTRL);
    impl->altIndex = xkb_keymap_mod_get_index(km, XKB_MOD_NAME_ALT);
    impl->logoIndex = xkb_keymap_mod_get_index(km, XKB_MOD_NAME_LOGO);

    for (std::size_t key = 0; key < impl->codes.size(); ++key) {
        impl->codes[key] = static_cast<quint16>(kUnmappedKeyCodeBase + key);
        const char* name = xkb_keymap_key_get_name(km, static_cast<xkb_keycode_t>(key));
        if (!name) {
            continue;
        }
        for (const NamedCode& row : kCodesByKeyName) {
            if (std::strcmp(row.name, name) == 0) {
                impl->codes[key] = row.code;
                break;
            }
        }
    }
    return impl;
}

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
KeyboardLayout::KeyboardLayout(KeyboardLayout&&) noexcept = default;
KeyboardLayout& KeyboardLayout::operator=(KeyboardLayout&&) noexcept = default;
KeyboardLayout::~KeyboardLayout() = default;

KeyboardLayout KeyboardLayout::fromNames(const QString& rules, const QString& model,
                                         const QString& layout, const QString& variant,
                                         const QString& options) {
    ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) {
        throw CaptureBackendError(QStringLiteral("keymapUnavailable"),
                                  QStringLiteral("Cannot create a keyboard context."));
    }
    const QByteArray r = rules.toUtf8(), m = model.toUtf8(), l = layout.toUtf8(),
                     v = variant.toUtf8(), o = options.toUtf8();
    auto orNull = [](const QByteArray& s) { return s.isEmpty() ? nullptr : s.constData(); };
    const xkb_rule_names names{orNull(r), orNull(m), orNull(l), orNull(v), orNull(o)};
    KeymapPtr keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        throw CaptureBackendError(
            QStringLiteral("keymapUnavailable"),
            QStringLiteral("Cannot compile the keyboard map \"%1\".").arg(layout));
    }
    return KeyboardLayout(Impl::create(std::move(context), std::move(keymap)));
}

KeyboardLayout KeyboardLayout::fromX11(const XcbConnection& connection) {
    xcb_connection_t* c = connection.get();
    if (!xkb_x11_setup_xkb_extension(
            c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        throw CaptureBackendError(QStringLiteral("keymapUnavailable"),
                                  QStringLiteral("The X server has no keyboard extension."));
    }
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    KeymapPtr keymap;
    if (context && device >= 0) {
        keymap.reset(
            xkb_x11_keymap_new_from_device(context.get(), c, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    if (!keymap) {
        throw CaptureBackendError(QStringLiteral("keymapUnavailable"),
                                  QStringLiteral("Cannot read the X server's keyboard map."));
    }
    const StatePtr server(xkb_x11_state_new_from_device(keymap.get(), c, device));
    auto impl = Impl::create(std::move(context), std::move(keymap));
    if (server) {
        xkb_state_update_mask(impl->state.get(), 0, 0,
                              xkb_state_serialize_mods(server.get(), XKB_STATE_MODS_LOCKED), 0, 0,
                              xkb_state_serialize_layout(server.get(), XKB_STATE_LAYOUT_LOCKED));
    }
    return KeyboardLayout(std::move(impl));
}

quint16 KeyboardLayout::virtualKeyCode(quint32 xKeycode) const {
    if (xKeycode < d_->codes.size()) {
        return d_->codes[xKeycode];
    }
    return static_cast<quint16>(kUnmappedKeyCodeBase + (xKeycode & 0xFF));
}

std::optional<InputKeyEvent> KeyboardLayout::press(quint32 xKeycode) {
    xkb_state* state = d_->state.get();
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, xKeycode);
    std::optional<InputKeyEvent> result;
    if (!isModifierKeysym(sym)) {
        InputKeyEvent event;
        event.keyCode = virtualKeyCode(xKeycode);
        event.modifiers = modifiers();

        const xkb_mod_mask_t effective = xkb_state_serialize_mods(state, XKB_STATE_MODS_EFFECTIVE);
        const xkb_mod_mask_t locked = xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED);
        xkb_state_update_mask(d_->plainState.get(), effective & d_->mask(d_->shiftIndex), 0,
                              locked & (d_->mask(d_->lockIndex) | d_->mask(d_->numIndex)), 0, 0,
                              xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
        char utf8[64] = {};
        xkb_state_key_get_utf8(d_->plainState.get(), xKeycode, utf8, sizeof utf8);
        event.text = printableText(utf8);
        result = std::move(event);
    }
    xkb_state_update_key(state, xKeycode, XKB_KEY_DOWN);
    return result;
}

void KeyboardLayout::release(quint32 xKeycode) {
    xkb_state_update_key(d_->state.get(), xKeycode, XKB_KEY_UP);
}

quint32 KeyboardLayout::modifiers() const {
    quint32 bits = 0;
    if (d_->active(d_->logoIndex)) {
        bits |= InputModifier::command;
    }
    if (d_->active(d_->altIndex)) {
        bits |= InputModifier::option;
    }
    if (d_->active(d_->controlIndex)) {
        bits |= InputModifier::control;
    }
    if (d_->active(d_->shiftIndex)) {
        bits |= InputModifier::shift;
    }
    return bits;
}

}  // namespace quillorbit
