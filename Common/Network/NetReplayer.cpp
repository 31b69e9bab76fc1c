/*
 * Hands out the one replay state of the process, held by the shared singleton template.
 */
#include "Common/Network/NetReplayer.h"

#include "Common/BaseComponents/Common/Singleton.h"

namespace network {

NetReplayer& NetReplayer::Instance() {
    return common::Singleton<NetReplayer>::Instance();
}

NetReplayer::NetReplayer() = default;

NetReplayer::~NetReplayer() = default;

} // namespace network
