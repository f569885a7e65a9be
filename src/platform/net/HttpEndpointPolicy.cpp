/*
 * Decides whether an address may take an upload and how it is shown. checkUploadTarget and
 * isUploadAvailable both rely on isLoopbackHost for plain http, so a change to the loopback rule
 * moves both. Nothing is stored between calls.
 */
#include "platform/net/HttpEndpointPolicy.h"

#include "platform/base/Error.h"

#include <QStringList>

namespace quillorbit {

void HttpEndpointPolicy::checkUploadTarget(const QUrl& url, bool sendsToken) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        throw Error(QStringLiteral("unsupportedEndpoint"),
                    QStringLiteral("The upload endpoint must be an http or https address."));
    }
    // Plain http to another computer passes here as long as no secret goes with it, whereas
    // isUploadAvailable turns that same address down.
    const bool secret = sendsToken || !url.userInfo().isEmpty();
    if (secret && scheme == u"http" && !isLoopbackHost(url.host())) {
        throw Error(QStringLiteral("insecureEndpoint"),
                    QStringLiteral("The upload token is only sent over https. Use an https "
                                   "endpoint; plain http is allowed only to this computer."));
    }
}

bool HttpEndpointPolicy::isLoopbackHost(const QString& host) {
    QString h = host.toLower();
    if (h.endsWith(QLatin1Char('.'))) {
        h.chop(1);
    }
    if (h == u"localhost" || h == u"::1" || h == u"0:0:0:0:0:0:0:1") {
        return true;
    }
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        // The digit test on the first character refuses parts such as "+1", which number parsing
        // alone could accept.
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255 ||
            !part.at(0).isDigit()) {
            return false;
        }
    }
    return parts.at(0) == u"127";
}

bool HttpEndpointPolicy::isUploadAvailable(const std::optional<QUrl>& endpoint) {
    if (!endpoint || !endpoint->isValid() || endpoint->host().isEmpty()) {
        return false;
    }
    const QString scheme = endpoint->scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(endpoint->host()));
}

QString HttpEndpointPolicy::displayForm(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toDisplayString();
}

}  // namespace quillorbit
