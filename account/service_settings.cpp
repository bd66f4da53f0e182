/*
 * Returns the service address fixed at build time by BRUSK_ACCOUNT_SERVICE_ADDRESS.
 */
#include "account/service_settings.h"

namespace brusk::account {

std::string_view built_in_service_address() { return BRUSK_ACCOUNT_SERVICE_ADDRESS; }

}  // namespace brusk::account
