// The documents of the reader's folder.
#include <algorithm>
#include <array>
#include <string_view>

#include "reader/document_reader.h"
#include "winlib/files_and_devices.h"

namespace reader {

namespace {

// Files of the disk that are no documents: the programs, the screen files,
// the window library's swap files and logs.
bool is_document(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  constexpr std::array<std::string_view, 7> not_documents = {"EXE", "COM", "BAT", "SCR",
                                                             "DAT", "LOG", "SYS"};
  if (std::find(not_documents.begin(), not_documents.end(), ext) != not_documents.end()) {
    return false;
  }
  return name != "DOCMENU" && name != "INSTALL";
}

}  // namespace

std::vector<std::string> list_documents() {
  // Room for a folder full of programs and swap files besides the documents.
  constexpr std::int16_t table_size = 64;
  std::array<char[winlib::file_name_size], table_size> names{};
  std::vector<std::string> documents;
  if (winlib::list_files(names.data(), table_size, "*.*") != 0) return documents;
  for (const auto& entry : names) {
    const std::string_view name(entry);
    if (name.empty()) break;
    if (!is_document(name)) continue;
    documents.emplace_back(name);
    if (documents.size() == documents_max) break;
  }
  return documents;
}

}  // namespace reader
