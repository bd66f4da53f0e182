// The reads and writes of the link over TLS.
#include "brusk-net-client/ws_link_tls.h"

namespace brusk::net_client::ws {

template class Link<SecureWs>;

}  // namespace brusk::net_client::ws
