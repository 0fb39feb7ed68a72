#include "base/Translation.h"

#include <libintl.h>

namespace corvane {

void useTranslations(const std::filesystem::path& localeFolder) {
  bindtextdomain(kTextDomain, localeFolder.c_str());
  // Catalogs are UTF-8 whatever the user's locale says, as every text the
  // engine shows is.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

const char* tr(const char* english) {
  return dgettext(kTextDomain, english);
}

}  // namespace corvane
