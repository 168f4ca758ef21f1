// The program folder, the Jet 4 provider connection string and its Data Source.
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access/access.h"
#include "dataset/ascii.h"

namespace korvel {

namespace {

const char kJetProvider[] = "Microsoft.Jet.OLEDB.4.0";

// The cast to unsigned char keeps bytes above 127 valid for isspace. An all-space string comes
// back empty.
std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// "key=value;key=value": keys trimmed, values trimmed or quoted with " or '
// (a doubled quote stands for itself inside).
std::vector<std::pair<std::string, std::string>> splitProperties(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> properties;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find('=', pos);
    const size_t semicolon = text.find(';', pos);
    // In "x;Data Source=a", the part "x" ends at a ';' before any '=', so parsing resumes at "Data
    // Source".
    if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
      // A part without "=": nothing to take from it.
      if (semicolon == std::string::npos) break;
      pos = semicolon + 1;
      continue;
    }
    // The key ends at the first '=', so a value may contain '=' but a key cannot.
    std::string key = trimmed(text.substr(pos, equals - pos));
    size_t at = equals + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::string value;
    // A quoted value keeps inner spaces and ';'. For example, 'a''b' gives a'b, and a quote that
    // is never closed takes the rest of the text.
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
      const char quote = text[at++];
      while (at < text.size()) {
        if (text[at] == quote) {
          if (at + 1 < text.size() && text[at + 1] == quote) {
            value += quote;
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        value += text[at++];
      }
      // Whatever follows the closing quote up to the next ';' is dropped.
      const size_t next = text.find(';', at);
      pos = next == std::string::npos ? text.size() : next + 1;
    } else {
      const size_t next = text.find(';', at);
      // An unquoted value runs to the next ';' and is trimmed, so it cannot hold a ';'.
      value = trimmed(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
      pos = next == std::string::npos ? text.size() : next + 1;
    }
    // Repeated keys are all kept, in order.
    properties.emplace_back(std::move(key), std::move(value));
  }
  return properties;
}

}  // namespace

std::string programFolder(const std::string& programPath) {
  const size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) return std::string();
  // The separator stays when nothing but separators stand before it (the root).
  if (slash == 0 || programPath[slash - 1] == '/') return programPath.substr(0, slash + 1);
  return programPath.substr(0, slash);
}

std::string jetConnectionString(const std::string& folder, const std::string& file) {
  return std::string("Provider=") + kJetProvider + ";Data Source=" + folder + "/" + file +
         ";Persist Security Info=False";
}

std::string dataSourceOf(const std::string& connectionString) {
  // A string of nothing but spaces counts as missing too.
  if (trimmed(connectionString).empty()) throw DataError("Missing Connection or ConnectionString");
  std::optional<std::string> provider;
  std::optional<std::string> dataSource;
  // Keys match without regard to ASCII case. For a repeated key, the last occurrence wins.
  for (const auto& [key, value] : splitProperties(connectionString)) {
    if (sameAscii(key, "Provider")) provider = value;
    if (sameAscii(key, "Data Source")) dataSource = value;
  }
  // The provider is checked before the Data Source, so a string lacking both reports the provider.
  // An empty value counts as absent.
  if (!provider || provider->empty())
    throw DataError(std::string("The connection string names no provider; the Access files need ") +
                    kJetProvider);
  // The match ignores case, yet the message quotes the provider as written.
  if (!sameAscii(*provider, kJetProvider))
    throw DataError("Provider '" + *provider + "' is not supported; the Access files need " +
                    kJetProvider);
  if (!dataSource || dataSource->empty())
    throw DataError("The connection string names no Data Source");
  return *dataSource;
}

}  // namespace korvel
