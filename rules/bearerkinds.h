#pragma once

// Which kinds of a page's requests may carry the bearer token. Qt WebEngine 6.4 sends the leg of a
// sub-resource after a server's redirect with the headers of the first leg, before anyone is asked, so a
// kind that gets the bearer takes it wherever the service's server redirects it: only the kinds the service's
// pages need get it.
namespace BearerKinds {

enum class Kind {
    Navigation, // the top frame or a frame
    Fetch,      // fetch() and XMLHttpRequest: the pages' data calls
    Script,
    Image,
    StyleSheet,
    Font,
    Media,
    Prefetch,
    Ping, // sendBeacon(), <a ping>
    Other // EventSource, objects, workers, reports, favicons and whatever the engine cannot name
};

bool mayCarryBearer(Kind kind);

} // namespace BearerKinds
