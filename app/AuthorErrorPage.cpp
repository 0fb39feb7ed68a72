/*
 * Turns a list of problem texts into one complete HTML document with its styles inline, so that
 * showing it needs no other file. The list items are built first and then set between the fixed
 * head and the closing advice.
 */
#include "app/AuthorErrorPage.h"

#include "base/MarkupText.h"

namespace corvane {

std::string authorErrorPage(const std::vector<std::string>& problems) {
  std::string items;
  for (const auto& problem : problems) {
    // Only the problem text goes through markupText; the item's own tags are added around the
    // result and stay markup.
    items += "<li>" + markupText(problem) + "</li>\n";
  }
  return std::string(
             "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<title>") +
         kAuthorErrorPageTitle +
         "</title>\n<style>\n"
         "body{font-family:sans-serif;margin:0;background:#fff;color:#222}\n"
         "h1{margin:0;padding:16px;background:#b3261e;color:#fff;font-size:20px}\n"
         "ul{padding:16px 16px 0 36px}li{margin-bottom:12px;word-break:break-word}\n"
         "p{padding:0 16px;color:#555}\n"
         "</style></head><body>\n<h1>" +
         kAuthorErrorPageTitle + "</h1>\n<ul>\n" + items +
         "</ul>\n<p>Fix the widget folder and run it again; the terminal shows the same "
         "lines.</p>\n</body></html>\n";
}

}  // namespace corvane
