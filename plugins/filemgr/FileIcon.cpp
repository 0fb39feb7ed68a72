/*
 * Maps a file name to its kind and its row image through one table, so that the two cannot
 * disagree about an extension. Both public lookups go through ruleFor and fall back to the unknown
 * kind or image when it finds no rule. Only the name is looked at, not the file's content.
 */
#include "plugins/filemgr/FileIcon.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace corvane::filemgr {

namespace {

struct IconRule {
  std::string_view extension;
  FileKind kind;
  std::string_view icon;
};

// Extensions are written in lower case and without the dot, because ruleFor compares them in that
// form. Documents share one kind but differ in their image, so each row carries both.
constexpr std::array<IconRule, 16> kRules = {{
    {"jpg", FileKind::kPhoto, "img/plugin_file_photo.png"},
    {"jpeg", FileKind::kPhoto, "img/plugin_file_photo.png"},
    {"png", FileKind::kPhoto, "img/plugin_file_photo.png"},
    {"gif", FileKind::kPhoto, "img/plugin_file_photo.png"},
    {"mp3", FileKind::kMusic, "img/plugin_file_music.png"},
    {"mov", FileKind::kVideo, "img/plugin_file_video.png"},
    {"mp4", FileKind::kVideo, "img/plugin_file_video.png"},
    {"avi", FileKind::kVideo, "img/plugin_file_video.png"},
    {"3gp", FileKind::kVideo, "img/plugin_file_video.png"},
    {"zip", FileKind::kZip, "img/plugin_file_zip.png"},
    {"txt", FileKind::kDocument, "img/plugin_file_txt.png"},
    {"pdf", FileKind::kDocument, "img/plugin_file_pdf.png"},
    {"doc", FileKind::kDocument, "img/plugin_file_doc.png"},
    {"docx", FileKind::kDocument, "img/plugin_file_doc.png"},
    {"ppt", FileKind::kDocument, "img/plugin_file_ppt.png"},
    {"xls", FileKind::kDocument, "img/plugin_file_excel.png"},
}};
constexpr std::string_view kUnknownIcon = "img/plugin_file_unknown.png";

// Only the last extension counts: "photo.JPG" finds the "jpg" rule, while "a.tar.gz" looks for
// "gz" and gets null. The pointer returned stays valid because the table has static lifetime.
const IconRule* ruleFor(std::string_view name) {
  // A leading dot names a hidden file, not an extension.
  std::string extension = std::filesystem::path(name).extension().string();
  if (extension.empty()) {
    return nullptr;
  }
  extension.erase(0, 1);
  // The unsigned parameter matters: tolower is undefined for the negative values that a plain char
  // can hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const IconRule& rule : kRules) {
    if (extension == rule.extension) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace

FileKind fileKindForName(std::string_view name) {
  const IconRule* rule = ruleFor(name);
  return rule ? rule->kind : FileKind::kUnknown;
}

std::string fileIconForName(std::string_view name) {
  const IconRule* rule = ruleFor(name);
  return std::string(rule ? rule->icon : kUnknownIcon);
}

std::string folderIcon(bool isEmpty) {
  return isEmpty ? "img/plugin_file_emptyfolder.png" : "img/plugin_file_folder.png";
}

}  // namespace corvane::filemgr
