#pragma once

namespace QMdnsEngine {
class AbstractServer;
}

// The application's one mDNS server (its sockets), made on first use and released with the
// application object: node discovery and the browser window share it.
QMdnsEngine::AbstractServer *applicationMdnsServer();
