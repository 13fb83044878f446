#include "bearerkinds.h"

namespace BearerKinds {

bool mayCarryBearer(Kind kind)
{
    // The service's pages are pages and frames, and they load their data with fetch(); scripts, pictures, style
    // sheets, fonts and media are static files, which get no bearer whatever their kind.
    return kind == Kind::Navigation || kind == Kind::Fetch;
}

} // namespace BearerKinds
