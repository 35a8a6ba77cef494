/*
 * Reads an entry's display name afresh from its lines at each call.
 */
#include "model/EVENTRecord.h"

#include "model/GEDCOMStructure.h"

namespace kl {

std::string EVENTRecord::viewName() const {
    auto name = firstChildWithTag("_NAM");
    return name ? std::string(name->contents()) : std::string();
}

}  // namespace kl
