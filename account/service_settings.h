#pragma once
#include <string_view>

namespace brusk::account {

// The maker's account service address, a build setting; start-up uses it
// when "-service" is absent.
std::string_view built_in_service_address();

}  // namespace brusk::account
