// IHttpTransport over Qt's TCP and TLS sockets (the online module's).
#pragma once

#include <memory>

#include "support/http_transport.h"

std::unique_ptr<IHttpTransport> MakeQtHttpTransport();
