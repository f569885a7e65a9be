#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillorbit {

// Where an upload may go. Only http and https addresses are used. A secret (a bearer token, or
// a user name or password inside the address) travels only over https, or over plain http to
// this computer's own loopback interface, where nothing crosses a network. Pure rules; any
// thread.
class HttpEndpointPolicy {
  public:
    // Throws Error "unsupportedEndpoint" for an address that is not http or https with a host,
    // and Error "insecureEndpoint" when a secret would go over plain http to another computer.
    static void checkUploadTarget(const QUrl& url, bool sendsToken);

    // "localhost" (any letter case, optionally ending in a dot), an IPv4 address in
    // 127.0.0.0/8 or the IPv6 address ::1.
    static bool isLoopbackHost(const QString& host);

    // Whether uploads are offered at all for the configured endpoint: an https address, or
    // http to this computer (so a token may always go with it). False without an endpoint.
    static bool isUploadAvailable(const std::optional<QUrl>& endpoint);

    // The address as it may be printed or shown: scheme, host, port and path, without user
    // name, password, query or fragment.
    static QString displayForm(const QUrl& url);
};

}  // namespace quillorbit
