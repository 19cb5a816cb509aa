/*
 * Serves the web game's folder. The constructor resolves the root once, and Serve then decodes the
 * path, refuses unusual names, resolves the file and checks that it still lies under that root. It
 * picks a gzip sibling when there is one and the client takes it, then sets the caching headers
 * from the file chosen. The response carries a file path and a length rather than the contents,
 * and nothing is changed after construction.
 */
#include "programs/vantorel-scores/http/StaticFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace scores {

// Sent with .html files only. WebAssembly needs 'wasm-unsafe-eval' to compile under a script-src
// list; it does not permit JavaScript's eval.
const char* const playContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; media-src 'self' blob:; worker-src 'self' blob:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

namespace {

struct Type {
  std::string_view extension;
  const char* mime;
};

constexpr Type types[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".sf2", "audio/x-soundfont"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/vnd.microsoft.icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".data", "application/octet-stream"},
    {".vdemo", "application/octet-stream"},
    {".gz", "application/gzip"},
};

const char* TypeOf(std::string_view name) {
  for (const Type& type : types)
    if (name.ends_with(type.extension)) return type.mime;
  return "application/octet-stream";
}

Response Plain(int status, const char* message) {
  Response response;
  response.status = status;
  response.Set("Content-Type", "application/json");
  response.body = nlohmann::json{{"error", message}}.dump();
  return response;
}

// The first item named gzip decides, and "*" is not taken as gzip. "br, gzip;q=0" is a refusal;
// "gzip;q=0.5" is accepted because the 5 lies outside the characters of a zero weight.
bool AcceptsGzip(const Request& request) {
  auto header = request.Header("Accept-Encoding");
  if (!header) return false;
  std::string_view rest = *header;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    std::size_t semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != "gzip") continue;
    if (semicolon == std::string_view::npos) return true;
    std::string_view weight = item.substr(semicolon + 1);
    while (!weight.empty() && weight.front() == ' ') weight.remove_prefix(1);
    // q=0, q=0.0, q=0.00...: refused.
    if (weight.starts_with("q=0") && weight.find_first_not_of("q=0.") == std::string_view::npos) return false;
    return true;
  }
  return false;
}

// HTTP wants English day and month names. strftime takes them from the process locale, so LC_TIME
// must stay "C".
std::string HttpDate(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

}  // namespace

StaticFiles::StaticFiles(const std::string& siteDir) {
  std::error_code error;
  // Serve compares fully resolved paths with this prefix, so the root has to be resolved too, or a
  // link in it would make the comparison fail.
  root_ = std::filesystem::canonical(siteDir, error).string();
  if (error) root_ = siteDir;
}

Response StaticFiles::Serve(const Request& request, std::string_view relative) const {
  // Decoded before the checks, so %2e%2e is judged as "..". A null byte would end the path early
  // where it is passed to stat as a C string.
  auto decoded = PercentDecode(relative, false);
  if (!decoded || decoded->find('\0') != std::string::npos) return Plain(400, "the path is malformed");
  std::string name = *decoded;
  if (name.empty() || name.back() == '/') name += "index.html";
  // Each part must be an ordinary name: no "", ".", ".." and no dotfile.
  for (std::size_t start = 0; start <= name.size();) {
    // Takes one part between slashes at a time; "a//b" has an empty second part and is refused.
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end == start || name[start] == '.' || name.find('\\', start) < end) return Plain(404, "no such file");
    start = end + 1;
  }

  // Resolved with every link followed, the file must still be inside the site.
  auto Resolve = [&](const std::string& wanted, struct stat& info) -> std::string {
    std::error_code error;
    std::string real = std::filesystem::canonical(root_ + "/" + wanted, error).string();
    // The slash after the root matters: without it /srv/play would also match /srv/play-old/x.
    if (error || !real.starts_with(root_ + "/")) return {};
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return real;
  };
  struct stat info {};
  std::string file = Resolve(name, info);
  if (file.empty()) return Plain(404, "no such file");

  Response response;
  response.Set("Content-Type", TypeOf(name));
  struct stat zipped {};
  // The sibling goes through the same checks as the file itself. A name already ending in .gz is
  // not looked up again.
  std::string gz = name.ends_with(".gz") ? std::string() : Resolve(name + ".gz", zipped);
  bool sendZipped = !gz.empty() && AcceptsGzip(request);
  // Set even when the plain file is sent, so that a cache keeps the two forms apart.
  if (!gz.empty()) response.Set("Vary", "Accept-Encoding");
  if (sendZipped) {
    file = gz;
    // From here the size, tag and date describe the bytes actually sent.
    info = zipped;
    response.Set("Content-Encoding", "gzip");
  }
  char tag[96];
  // Size and modification time in nanoseconds, both in hex: a 4096-byte file starts with 1000. The
  // suffix gives the gzip form a tag of its own.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx%s\"", static_cast<unsigned long long>(info.st_size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ULL +
                    static_cast<unsigned long long>(info.st_mtim.tv_nsec),
                sendZipped ? "-gz" : "");
  response.Set("ETag", tag);
  response.Set("Last-Modified", HttpDate(info.st_mtim.tv_sec));
  // Not named by content, so every use asks again; the service worker never
  // comes from a cache, or a broken one could never be replaced.
  response.Set("Cache-Control", name == "sw.js" ? "no-store" : "no-cache");
  if (name.ends_with(".html")) response.Set("Content-Security-Policy", playContentSecurityPolicy);

  auto ifNoneMatch = request.Header("If-None-Match");
  // The tag includes its quotes, so a plain search works in a list or after W/, and the plain tag
  // does not match inside the one ending in -gz.
  if (ifNoneMatch && (ifNoneMatch->find(tag) != std::string::npos || *ifNoneMatch == "*")) {
    response.status = 304;
    return response;
  }
  response.file = file;
  response.fileBytes = static_cast<std::uint64_t>(info.st_size);
  return response;
}

}  // namespace scores
