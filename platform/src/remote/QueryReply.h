#ifndef _PLATFORM_REMOTE_QUERY_REPLY_H
#define _PLATFORM_REMOTE_QUERY_REPLY_H

#include "remote/NodeMetrics.h"

#include <string>
#include <string_view>

namespace BPrivate {

// What a Prometheus server is asked for one host, by the value of its series'
// instance label: an instant query of every series the monitor shows, and
// the time the server took the newest processor sample, as the series
// "sorvane_sample_time". The instance is quoted as PromQL quotes text, so
// that no value can change what is asked.
std::string HostQuery(std::string_view instance);

// The instant query's reply, read by a parser that is bounded in depth, in
// the number of values and in every label it keeps.
struct QueryReply {
    NodeMetrics metrics;
    // The server's clock when it answered, and when it took the newest
    // processor sample, in seconds.
    double evaluated = 0;
    double sampled = 0;
};

// B_OK with *reply, or B_BAD_DATA with *problem saying what is wrong: not
// JSON of the query API's form, a refusal of the server (its reason quoted,
// its control bytes escaped), or no processor series for the instance.
status_t ParseQueryReply(std::string_view text, QueryReply* reply, std::string* problem);

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_QUERY_REPLY_H
