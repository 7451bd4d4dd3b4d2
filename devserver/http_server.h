// The HTTP library's server with a connection reader of our own in front of it, so that it takes
// every request target a client may send. The library as the system ships it (cpp-httplib 0.11)
// refuses a target that holds a second "?" with 400, although "?" is a legal byte of a query and
// the test client leaves it unencoded in a student's answer; later releases of the library split
// at the first "?" only. The reader hands the library each request line with every later "?" of
// the target replaced by a byte of the same length, so the library's own length limit (414)
// still measures the line as it came, and gives the handlers the target byte for byte.
#pragma once

#include <httplib.h>

#include "devserver/server.h"

namespace zunta::devserver {

static_assert(kMaxRequestLineBytes == CPPHTTPLIB_REQUEST_URI_MAX_LENGTH,
              "the library answers 414 above its own limit, which must be ours");

class HttpServer : public httplib::Server {
  private:
    // The library's loop over the requests of one connection, with our reader as the stream.
    bool process_and_close_socket(socket_t socket) override;
};

}  // namespace zunta::devserver
