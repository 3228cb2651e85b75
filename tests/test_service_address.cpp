/*
 * Gives the program linked with it a fixed service address.
 */
#include "src/context/service_address.h"

namespace orvelane {

const std::string_view service_address = "https://scolaire.test/tarvin/";

}  // namespace orvelane
