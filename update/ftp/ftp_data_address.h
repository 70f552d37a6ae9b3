#pragma once
// The address texts of data connections: the argument of PORT that announces
// our listening socket, and the port a server names in its reply to PASV.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// "h1,h2,h3,h4,p1,p2": the four bytes of the address in decimal, then the port
// divided by 256 and the port modulo 256.
std::string FtpPortArgument(in_addr address, std::uint16_t port);

// The port of the first "h1,h2,h3,h4,p1,p2" group in a PASV reply line (six
// numbers of 0 to 255, separated by commas, optionally in parentheses). The
// address part is read but not used: the data connection goes to the server
// the control connection talks to, so a server cannot send us to another host.
// nullopt when there is no such group or the port would be 0.
std::optional<std::uint16_t> FtpPassivePort(std::string_view reply);

}  // namespace kv
