/*
 * Turns an address typed by a user into a machine's key, the url to ask and the credentials, and a
 * key into a file name. ParseAddress splits the text into scheme, credentials, authority and path,
 * then hands the authority to ParseHostPort, which has the host and the port checked and
 * normalised separately. The two public parsers share this path and differ in their default port
 * and path; the server's one also reworks the finished url. A step that fails ends the parse, with
 * the reason left in *problem.
 */
#include "remote/HostAddress.h"

#include <PrintableText.h>

#include <arpa/inet.h>
#include <cstdio>

namespace BPrivate {

namespace {

// Where a node_exporter and a Prometheus server answer when an address does
// not say.
constexpr char kDefaultPort[] = "9100";
constexpr char kDefaultPath[] = "/metrics";
constexpr char kServerPort[] = "9090";
// A DNS name's limits.
constexpr size_t kMaxHostLength = 253;
constexpr size_t kMaxLabelLength = 63;
// Long enough for any path a proxy puts an exporter behind.
constexpr size_t kMaxPathLength = 1024;

// Changes ASCII letters only and ignores the locale, so the same address gives the same key under
// any language setting.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view text) {
    std::string lower;
    for (char c : text)
        lower += Lower(c);
    return lower;
}

bool IsNameByte(char c) {
    c = Lower(c);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string Quoted(std::string_view text) {
    return "\"" + printable_text(text) + "\"";
}

int HexValue(char c) {
    c = Lower(c);
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "%40" and the like as the bytes they stand for; false for a '%' that is not
// followed by two hexadecimal digits.
bool PercentDecode(std::string_view text, std::string* decoded) {
    decoded->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') {
            *decoded += text[i];
            continue;
        }
        // A digit beyond the end counts as -1, so "%4" at the end of the text is refused rather
        // than read past. For "%40", high is 4 and low is 0, which gives byte 64, an '@'. On
        // failure *decoded keeps what was decoded up to there.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        *decoded += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// A host name or IPv4 address: labels of letters, digits, '-' and '_'
// joined by dots.
bool ParseHostName(std::string_view host, std::string* name, std::string* problem) {
    if (host.empty()) {
        *problem = "no host name";
        return false;
    }
    if (host.size() > kMaxHostLength) {
        *problem = "the host name is longer than " + std::to_string(kMaxHostLength) + " bytes";
        return false;
    }
    size_t labelLength = 0;
    // Runs one step past the last byte, so that the end of the text closes a label just as a dot
    // does. ".a", "a..b" and "a." each close a label of length 0 and are refused.
    for (size_t i = 0; i <= host.size(); i++) {
        if (i == host.size() || host[i] == '.') {
            if (labelLength == 0 || labelLength > kMaxLabelLength) {
                *problem = "host name " + Quoted(host) + " is not a host name";
                return false;
            }
            labelLength = 0;
        } else if (IsNameByte(host[i])) {
            labelLength++;
        } else {
            *problem = "host name " + Quoted(host) + " is not a host name";
            return false;
        }
    }
    *name = LowerCase(host);
    return true;
}

bool ParseIpv6(std::string_view inside, std::string* name, std::string* problem) {
    in6_addr address;
    char text[INET6_ADDRSTRLEN];
    // inet_pton needs a terminated string, which a string_view does not promise. Printing the
    // parsed address back gives its spellings one form: "0:0:0:0:0:0:0:1" and "::1" both become
    // "[::1]", and so share a key.
    const std::string copy(inside);
    if (inside.size() >= sizeof(text) || inet_pton(AF_INET6, copy.c_str(), &address) != 1 ||
        inet_ntop(AF_INET6, &address, text, sizeof(text)) == nullptr) {
        *problem = Quoted("[" + copy + "]") + " is not an IPv6 address";
        return false;
    }
    *name = std::string("[") + text + "]";
    return true;
}

bool ParsePort(std::string_view port, std::string* digits, std::string* problem) {
    unsigned long value = 0;
    // Five digits at most keep an accepted value at 99999 or below until the range test. The loop
    // still runs over a refused port, where value may wrap, but valid never turns true again.
    // Printing the number drops leading zeros: "09100" becomes "9100", so both spellings give one
    // key.
    bool valid = !port.empty() && port.size() <= 5;
    for (char c : port) {
        valid = valid && c >= '0' && c <= '9';
        value = value * 10 + unsigned(c - '0');
    }
    if (!valid || value < 1 || value > 65535) {
        *problem = "port " + Quoted(port) + " is not a number from 1 to 65535";
        return false;
    }
    *digits = std::to_string(value);
    return true;
}

// "HOST", "HOST:PORT", "[IPV6]" or "[IPV6]:PORT" into the key's host and port.
bool ParseHostPort(std::string_view text, const char* defaultPort, std::string* host,
                   std::string* port, std::string* problem) {
    std::string_view portText;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            *problem = "an IPv6 address has no closing ']'";
            return false;
        }
        // In "[::1]:9100" the bracket closes at index 4, so the three bytes from index 1, "::1",
        // are the address and ":9100" is the rest.
        if (!ParseIpv6(text.substr(1, close - 1), host, problem))
            return false;
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                *problem = Quoted(rest) + " follows an IPv6 address where a port belongs";
                return false;
            }
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = text.find(':');
        // A second colon outside brackets means a bare IPv6 address, in which the last group could
        // not be told from a port.
        if (colon != std::string_view::npos &&
            text.find(':', colon + 1) != std::string_view::npos) {
            *problem = "an IPv6 address goes in brackets, as in [::1]:9100";
            return false;
        }
        if (!ParseHostName(text.substr(0, colon), host, problem))
            return false;
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = text.substr(colon + 1);
        }
    }
    // The flag, not an empty portText, decides on the default: "host" gets defaultPort, while
    // "host:" goes on to ParsePort and is refused for its empty port.
    if (!hasPort) {
        *port = defaultPort;
        return true;
    }
    return ParsePort(portText, port, problem);
}

// A path as the address gives it: already in the form a request carries,
// with no fragment.
bool CheckPath(std::string_view path, std::string* problem) {
    if (path.size() > kMaxPathLength) {
        *problem = "the path is longer than " + std::to_string(kMaxPathLength) + " bytes";
        return false;
    }
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Refuses control bytes, DEL and bytes above ASCII along with the space, so no line break
        // gets into the url. A '?' passes, since the path here includes the query.
        if (byte <= 0x20 || byte >= 0x7f || c == '#') {
            *problem = "the path " + Quoted(path) +
                       " holds a space, a '#' or a byte that an address writes as %XX";
            return false;
        }
    }
    return true;
}

status_t ParseAddress(std::string_view text, const char* defaultPort, const char* defaultPath,
                      HostAddress* address, std::string* problem) {
    // Filled apart from *address, which is assigned only at the end, so a failure in this function
    // leaves the caller's value untouched.
    HostAddress parsed;
    std::string scheme = "http";
    std::string_view authority = text;
    std::string_view path;
    if (const size_t separator = text.find("://"); separator != std::string_view::npos) {
        scheme = LowerCase(text.substr(0, separator));
        if (scheme != "http" && scheme != "https") {
            *problem = "only http:// and https:// addresses can be watched";
            return B_BAD_VALUE;
        }
        authority = text.substr(separator + 3);
        // The path is cut off before the '@' is looked for, so that an '@' inside a path is not
        // taken for the end of the credentials.
        const size_t pathStart = authority.find_first_of("/?#");
        if (pathStart != std::string_view::npos) {
            path = authority.substr(pathStart);
            authority = authority.substr(0, pathStart);
        }
        // The last '@' ends the credentials, so a user name or password may hold one unescaped.
        // The first ':' parts the two, so a password may hold colons.
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
            const std::string_view userInfo = authority.substr(0, at);
            const size_t colon = userInfo.find(':');
            // Decoded after the split, so an escaped "%3A" in a user name stays part of the name.
            // With no colon, substr takes the whole text and the password stays empty.
            if (!PercentDecode(userInfo.substr(0, colon), &parsed.user) ||
                (colon != std::string_view::npos &&
                 !PercentDecode(userInfo.substr(colon + 1), &parsed.password))) {
                *problem = "a '%' in the user name or password is not followed by two "
                           "hexadecimal digits";
                return B_BAD_VALUE;
            }
            authority = authority.substr(at + 1);
        }
        if (!path.empty() && path[0] != '/') {
            *problem = "the path must start with '/'";
            return B_BAD_VALUE;
        }
        if (!CheckPath(path, problem))
            return B_BAD_VALUE;
    } else if (authority.find_first_of("/?#@") != std::string_view::npos) {
        *problem = "an address with a path or a user name starts with http:// or https://";
        return B_BAD_VALUE;
    }
    std::string host, port;
    if (!ParseHostPort(authority, defaultPort, &host, &port, problem))
        return B_BAD_VALUE;
    const std::string hostPort = host + ":" + port;
    parsed.key = scheme == "https" ? "https://" + hostPort : hostPort;
    parsed.url =
        scheme + "://" + hostPort + (path.empty() ? std::string(defaultPath) : std::string(path));
    *address = std::move(parsed);
    return B_OK;
}

} // namespace

status_t ParseHostAddress(std::string_view text, HostAddress* address, std::string* problem) {
    return ParseAddress(text, kDefaultPort, kDefaultPath, address, problem);
}

status_t ParseServerAddress(std::string_view text, HostAddress* address, std::string* problem) {
    if (const status_t status = ParseAddress(text, kServerPort, "", address, problem);
        status != B_OK)
        return status;
    // The query API's path is added to the server's own.
    while (!address->url.empty() && address->url.back() == '/')
        address->url.pop_back();
    // A path added after a '?' would become part of the query. *address is already filled by now,
    // so a caller must go by the status and not by its contents.
    if (address->url.find('?') != std::string::npos) {
        *problem = "a server's address has no query part";
        return B_BAD_VALUE;
    }
    return B_OK;
}

std::string FileNameKey(std::string_view key) {
    std::string name;
    for (char c : key) {
        // '%' is not among the bytes kept and becomes "%25"; otherwise a key holding "%2F" would
        // give the same name as one holding '/'.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
            c == '[' || c == ']') {
            name += c;
        } else {
            char escaped[4];
            // The cast keeps a byte above 0x7F from being sign-extended into more than two digits.
            // escaped holds '%', two digits and the terminator.
            snprintf(escaped, sizeof(escaped), "%%%02X", static_cast<unsigned char>(c));
            name += escaped;
        }
    }
    return name;
}

} // namespace BPrivate
