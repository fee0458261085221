// Percent-escaping of a text for a URL, as the micro-blog client's text
// helpers do it: every character that may never stand in a URL, and each of
// U+FFFC = , ! $ & ' ( ) * + ; @ ? LF " < > # TAB SPACE : and /, is escaped
// over the text's bytes in the given character set. Letters, digits,
// "-._~", "%", "[" and "]" stay. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace services::microblog {

// charset: an iconv name ("UTF-8", "GB18030").
std::string URLEncodedStringWithCFStringEncoding(std::string_view text, const char* charset);
std::string URLEncodedString(std::string_view text);

}  // namespace services::microblog
