/*
 * Collects the reasons the main widget cannot start, prints the list after a folder check and,
 * when the window is set to show problems, puts an error page in front. Load failures gather until
 * startPageShown shows what the list holds. checkFolder replaces the whole list, so load failures
 * added earlier drop out at the next check.
 */
#include "app/StartProblems.h"

#include "app/AuthorErrorPage.h"
#include "app/WidgetCheck.h"
#include "browser/VAzazuzoView.h"

namespace corvane {

StartProblems::StartProblems(std::filesystem::path widgetFolder, Window window,
                             std::ostream& terminal)
    : widgetFolder_(std::move(widgetFolder)), window_(window), terminal_(terminal) {}

void StartProblems::tell() {
  for (const auto& problem : problems_) {
    terminal_ << "corvane: " << problem << std::endl;
  }
}

void StartProblems::checkFolder() {
  problems_ = widgetFolderProblems(widgetFolder_);
  tell();
}

void StartProblems::startPageFailed(const std::string& url, const std::string& message) {
  if (startPageShown_) {
    return;
  }
  if (failedStartUrl_.empty()) {
    failedStartUrl_ = url;
  }
  problems_.push_back("the start page could not be loaded: " + url + " (" + message + ")");
}

void StartProblems::startPageShown(VAzazuzoView& page) {
  startPageShown_ = true;
  show(page);
}

void StartProblems::show(VAzazuzoView& page) {
  if (window_ != Window::ShowsProblems || problems_.empty()) {
    return;
  }
  // Taken at the first showing and then kept: on a later call the page in front is the error page,
  // whose address is not the one to return to.
  if (!showingProblems_) {
    // Where the widget goes again once its folder is mended.
    returnUrl_ = failedStartUrl_.empty() ? page.curUrl() : failedStartUrl_;
  }
  showingProblems_ = true;
  page.loadHtml(authorErrorPage(problems_), "about:blank");
}

// Reloading the error page, or a page that failed, would only show the same
// again.
void StartProblems::filesChanged(VAzazuzoView& page) {
  if (problems_.empty()) {
    page.webView().reload();
    return;
  }
  checkFolder();
  if (!problems_.empty()) {
    // Before that, the problems just stay in the list for startPageShown to show.
    if (startPageShown_) {
      show(page);
    }
    return;
  }
  const std::string url = showingProblems_ ? returnUrl_ : failedStartUrl_;
  showingProblems_ = false;
  if (url.empty()) {
    page.webView().reload();
  } else {
    page.loadWithUrl(url);
  }
}

}  // namespace corvane
