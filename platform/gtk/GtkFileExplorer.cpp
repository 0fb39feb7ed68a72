/*
 * Shows folder listings in a page that a GtkRevealer slides over the engine's window. The widgets
 * are built on the first show() and reused: later calls swap the hooks, refill the rows and bring
 * the page to the top. close() starts the slide out, and the page leaves the window when the
 * revealer reports the end of it. Taps are queued with post() and run from the main loop, where a
 * weak token tells whether the browser still exists.
 */
#include "platform/gtk/GtkFileExplorer.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <utility>

#include "base/BUtility.h"
#include "base/Translation.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkStyle.h"

namespace corvane::platform::gtk {
namespace {

constexpr int kNavigationBarHeight = 44;
constexpr int kHeaderHeight = 20;
constexpr int kRowHeight = 60;
// As tall as a row, so the icon fills the row's height.
constexpr int kIconSize = 60;
constexpr guint kSlideMilliseconds = 250;

// The header's grey is 0.5764706 of full intensity on every channel: 147.
constexpr const char* kStyle = R"CSS(
.corvane-explorer { background-color: #ffffff; }
.corvane-explorer-statusbar, .corvane-explorer-navbar { background-color: #000000; }
.corvane-explorer-navbar button { color: #ffffff; background: none; border: none;
  box-shadow: none; font-size: 15px; padding: 0 10px; min-height: 0; }
.corvane-explorer-navbar button:disabled { color: #666666; }
.corvane-explorer-header { background-color: rgb(147, 147, 147); color: #ffffff;
  font-size: 12px; padding: 0 6px; }
.corvane-explorer-list { background-color: #ffffff; }
.corvane-explorer-list row { border-bottom: 1px solid #e0e0e0; padding: 0; }
.corvane-explorer-name, .corvane-explorer-detail { font-family: Arial, sans-serif;
  font-size: 14px; color: #000000; }
.corvane-explorer-detail { color: #666666; }
.corvane-explorer-disclosure { color: #999999; font-size: 22px; padding-right: 10px; }
.corvane-explorer-noicon { background-color: #d8dee8; border-radius: 6px; margin: 8px;
  color: #23395d; font-size: 10px; }
)CSS";

GtkWidget* labelWithClass(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_add_css_class(label, cssClass);
  gtk_label_set_xalign(GTK_LABEL(label), 0.f);
  // A label that can be shortened does not force the page wider than the window. Cutting the
  // middle keeps the start of a file name and its extension readable.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  return label;
}

// The entry's bundle image or, when the bundle lacks it, a plain tile
// naming the kind, so that a row never shows a broken picture.
GtkWidget* iconFor(const FileExplorerUi::Entry& entry) {
  const std::string file = entry.iconName.empty() ? "" : BUtility::getResPath(entry.iconName);
  // Passed to is_regular_file so that an unreadable path counts as missing instead of throwing.
  std::error_code ec;
  GtkWidget* icon = nullptr;
  if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
    icon = gtk_picture_new_for_filename(file.c_str());
    gtk_picture_set_can_shrink(GTK_PICTURE(icon), TRUE);
  } else {
    // The kind is what follows the last underscore of the name without its extension:
    // "icon_file_pdf.png" gives "pdf". A name without an underscore is used whole. If nothing is
    // left, as with an empty name, the tile says "folder" or "file".
    std::string kind = std::filesystem::path(entry.iconName).stem().string();
    if (const auto underscore = kind.rfind('_'); underscore != std::string::npos) {
      kind.erase(0, underscore + 1);
    }
    icon = gtk_label_new(kind.empty() ? (entry.isFolder ? "folder" : "file") : kind.c_str());
    gtk_widget_add_css_class(icon, "corvane-explorer-noicon");
  }
  gtk_widget_set_size_request(icon, kIconSize, kIconSize);
  return icon;
}

// Returns a plain box; the list box wraps it in a row of its own when it is appended. Folders get
// the disclosure mark, files get the line with size and date.
GtkWidget* rowFor(const FileExplorerUi::Entry& entry) {
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_size_request(line, -1, kRowHeight);
  gtk_box_append(GTK_BOX(line), iconFor(entry));

  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_hexpand(texts, TRUE);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(texts), labelWithClass(entry.name, "corvane-explorer-name"));
  if (!entry.isFolder) {
    std::string detail = entry.sizeText;
    if (!entry.dateText.empty()) {
      // The gap goes in only between two parts, so a date without a size starts at the left edge.
      detail += (detail.empty() ? "" : "    ") + entry.dateText;
    }
    if (!detail.empty()) {
      gtk_box_append(GTK_BOX(texts), labelWithClass(detail, "corvane-explorer-detail"));
    }
  }
  gtk_box_append(GTK_BOX(line), texts);

  if (entry.isFolder) {
    GtkWidget* disclosure = gtk_label_new("›");
    gtk_widget_add_css_class(disclosure, "corvane-explorer-disclosure");
    gtk_box_append(GTK_BOX(line), disclosure);
  }
  return line;
}

}  // namespace

struct GtkFileExplorer::Signals {
  static void rowActivated(GtkListBox*, GtkListBoxRow* row, gpointer data) {
    auto* self = static_cast<GtkFileExplorer*>(data);
    const int index = gtk_list_box_row_get_index(row);
    // The hook is copied into the posted action together with the index. The action stays callable
    // even if show() or close() replaces the member before the main loop gets to it.
    if (index >= 0 && self->onOpen_) {
      self->post([open = self->onOpen_, index] { open(static_cast<size_t>(index)); });
    }
  }
  static void upClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkFileExplorer*>(data);
    if (self->onUp_) {
      self->post(self->onUp_);
    }
  }
  static void cancelClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkFileExplorer*>(data);
    if (self->onCancel_) {
      self->post(self->onCancel_);
    }
  }
  static void revealedChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkFileExplorer*>(data);
    GtkRevealer* revealer = GTK_REVEALER(self->root_.get());
    // The signal also comes when the page has finished sliding in, so closing_ has to tell the two
    // ends apart. A show() during the slide out clears closing_, and the page then stays.
    if (self->closing_ && !gtk_revealer_get_child_revealed(revealer)) {
      self->detach();
    }
  }
};

GtkFileExplorer::GtkFileExplorer(GtkNativeWindow& window, int statusBarHeight)
    : window_(window), statusBarHeight_(statusBarHeight > 0 ? statusBarHeight : 0) {}

GtkFileExplorer::~GtkFileExplorer() {
  if (root_) {
    // Disconnected before the revealer is unparented, so that a late "child-revealed" cannot reach
    // a half-destroyed object.
    g_signal_handlers_disconnect_by_data(root_.get(), this);
    detach();
  }
}

// Runs once in the browser's life, when root_ is still null. Sizes that depend on the window are
// left to show(), since the window may have changed by the next call.
void GtkFileExplorer::build() {
  installStyleOnce(kStyle);
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  page_ = page;
  gtk_widget_add_css_class(page, "corvane-explorer");

  if (statusBarHeight_ > 0) {
    GtkWidget* statusBar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(statusBar, "corvane-explorer-statusbar");
    gtk_widget_set_size_request(statusBar, -1, statusBarHeight_);
    gtk_box_append(GTK_BOX(page), statusBar);
  }

  GtkWidget* navigationBar = gtk_center_box_new();
  gtk_widget_add_css_class(navigationBar, "corvane-explorer-navbar");
  gtk_widget_set_size_request(navigationBar, -1, kNavigationBarHeight);
  upButton_ = gtk_button_new_with_label(tr("Back"));
  gtk_widget_set_name(upButton_, "explorer-up");
  gtk_widget_set_valign(upButton_, GTK_ALIGN_CENTER);
  GtkWidget* cancelButton = gtk_button_new_with_label(tr("Cancel"));
  gtk_widget_set_name(cancelButton, "explorer-cancel");
  gtk_widget_set_valign(cancelButton, GTK_ALIGN_CENTER);
  gtk_center_box_set_start_widget(GTK_CENTER_BOX(navigationBar), upButton_);
  gtk_center_box_set_end_widget(GTK_CENTER_BOX(navigationBar), cancelButton);
  gtk_box_append(GTK_BOX(page), navigationBar);
  g_signal_connect(upButton_, "clicked", G_CALLBACK(Signals::upClicked), this);
  g_signal_connect(cancelButton, "clicked", G_CALLBACK(Signals::cancelClicked), this);

  headerLabel_ = gtk_label_new("");
  gtk_widget_set_name(headerLabel_, "explorer-header");
  gtk_widget_add_css_class(headerLabel_, "corvane-explorer-header");
  gtk_label_set_xalign(GTK_LABEL(headerLabel_), 0.f);
  // Cut at the start, so that the end of a long title stays visible.
  gtk_label_set_ellipsize(GTK_LABEL(headerLabel_), PANGO_ELLIPSIZE_START);
  gtk_widget_set_size_request(headerLabel_, -1, kHeaderHeight);
  gtk_box_append(GTK_BOX(page), headerLabel_);

  list_ = gtk_list_box_new();
  gtk_widget_set_name(list_, "explorer-list");
  gtk_widget_add_css_class(list_, "corvane-explorer-list");
  // Rows can still be activated by a tap; they just do not stay highlighted afterwards.
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_NONE);
  g_signal_connect(list_, "row-activated", G_CALLBACK(Signals::rowActivated), this);
  GtkWidget* scroller = gtk_scrolled_window_new();
  // No sideways scrolling: rows must fit the page's width.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list_);
  // The list takes the height the bars leave. On a page 800 high with a 20-high status bar and the
  // bars at their requested sizes, that is 800 - 20 - 44 - 20 = 716.
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_box_append(GTK_BOX(page), scroller);

  GtkWidget* revealer = gtk_revealer_new();
  gtk_widget_set_name(revealer, "corvane-explorer");
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP);
  gtk_revealer_set_transition_duration(GTK_REVEALER(revealer), kSlideMilliseconds);
  gtk_revealer_set_child(GTK_REVEALER(revealer), page);
  gtk_widget_set_valign(revealer, GTK_ALIGN_END);
  g_signal_connect(revealer, "notify::child-revealed", G_CALLBACK(Signals::revealedChanged), this);
  // Takes over the new widget's floating reference. root_ thus keeps the whole tree alive while it
  // is out of the window, and page_, upButton_, headerLabel_ and list_ stay valid as borrowed
  // pointers.
  root_ = GObjectPtr<GtkWidget>::sink(revealer);
}

void GtkFileExplorer::fill(const Listing& listing) {
  gtk_label_set_text(GTK_LABEL(headerLabel_), listing.title.c_str());
  gtk_widget_set_sensitive(upButton_, listing.canGoUp);
  // The first child is asked for anew each time because removing a row changes the chain of
  // siblings.
  while (GtkWidget* child = gtk_widget_get_first_child(list_)) {
    gtk_list_box_remove(GTK_LIST_BOX(list_), child);
  }
  // Rows are appended in listing order, so a row's index is the entry's index, which is the number
  // onOpen receives.
  for (const Entry& entry : listing.entries) {
    gtk_list_box_append(GTK_LIST_BOX(list_), rowFor(entry));
  }
  if (listing.entries.empty()) {
    // An empty folder still shows one row, with nothing in it to tap.
    GtkWidget* blank = gtk_list_box_row_new();
    gtk_widget_set_size_request(blank, -1, kRowHeight);
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(blank), FALSE);
    gtk_list_box_append(GTK_LIST_BOX(list_), blank);
  }
}

// Serves for opening, for refreshing an open page and for reopening one that is sliding out. The
// hooks are replaced together with the rows, so an index tapped from now on belongs to the new
// listing.
void GtkFileExplorer::show(const Listing& listing, std::function<void(size_t)> onOpen,
                           std::function<void()> onUp, std::function<void()> onCancel) {
  if (!root_) {
    build();
  }
  onOpen_ = std::move(onOpen);
  onUp_ = std::move(onUp);
  onCancel_ = std::move(onCancel);
  fill(listing);
  // Calls off a slide out still under way; otherwise its end would detach the page just filled.
  closing_ = false;
  // The whole screen, as it is now (the device may have been turned). The
  // revealer keeps the full height while sliding, so the page moves in from
  // the bottom instead of being squeezed.
  const Rect screen = window_.bounds();
  const int width = static_cast<int>(screen.width);
  const int height = static_cast<int>(screen.height);
  gtk_widget_set_size_request(page_, width, height);
  gtk_widget_set_size_request(root_.get(), width, height);

  GtkWidget* container = window_.container();
  GtkWidget* root = root_.get();
  // On a refresh the page is already in place. If it sits in another container it is moved, and
  // root_'s reference keeps it alive between removal and insertion.
  if (gtk_widget_get_parent(root) != container) {
    if (GtkWidget* parent = gtk_widget_get_parent(root); parent && GTK_IS_FIXED(parent)) {
      gtk_fixed_remove(GTK_FIXED(parent), root);
    }
    gtk_fixed_put(GTK_FIXED(container), root, 0, 0);
  }
  // Modal: above every view placed so far.
  gtk_widget_insert_before(root, container, nullptr);
  // Changes nothing when the page is already revealed, so going into a folder does not replay the
  // slide.
  gtk_revealer_set_reveal_child(GTK_REVEALER(root), TRUE);
}

void GtkFileExplorer::close() {
  if (!root_ || gtk_widget_get_parent(root_.get()) == nullptr) {
    return;
  }
  // Set before the reveal state changes, because without animation the signal can arrive inside
  // that very call.
  closing_ = true;
  // Cleared at once, so taps during the slide out find no hook and do nothing.
  onOpen_ = nullptr;
  onUp_ = nullptr;
  onCancel_ = nullptr;
  gtk_revealer_set_reveal_child(GTK_REVEALER(root_.get()), FALSE);
  // Without a transition to wait for (animations off, or never mapped)
  // "child-revealed" may already be false and will not change again.
  if (!gtk_revealer_get_child_revealed(GTK_REVEALER(root_.get()))) {
    // The signal handler may have detached the page already; a second detach() finds no parent and
    // does nothing.
    detach();
  }
}

bool GtkFileExplorer::isOnScreen() const {
  return root_ && gtk_widget_get_parent(root_.get()) != nullptr;
}

// Takes the page out of the window but keeps root_, so the next show() can reuse the widgets.
void GtkFileExplorer::detach() {
  closing_ = false;
  GtkWidget* root = root_.get();
  if (GtkWidget* parent = root ? gtk_widget_get_parent(root) : nullptr;
      parent && GTK_IS_FIXED(parent)) {
    gtk_fixed_remove(GTK_FIXED(parent), root);
  }
}

// alive_ is the only strong owner of the token, so the weak pointer expires when the browser is
// destroyed. close() leaves the token alone, so an action queued before it still runs.
void GtkFileExplorer::post(std::function<void()> action) {
  struct Pending {
    std::weak_ptr<int> alive;
    std::function<void()> action;
  };
  auto* pending = new Pending{alive_, std::move(action)};
  // The destroy notify frees the job whether it ran or its source was removed first. While the
  // action runs the job still owns it, so the action may destroy the browser.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Pending*>(data);
        if (!job->alive.expired() && job->action) {
          job->action();
        }
        // One run per post.
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
}

}  // namespace corvane::platform::gtk
