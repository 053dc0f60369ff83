/*
 * Writes the desktop entry that starts the installed program, for the menu and for the desktop
 * alike. The target path gives both the command and the working folder, and the finished text
 * replaces any earlier entry in one call.
 */
#include "lw-launchpad/desktop_entry.h"

#include "lw-launchpad/product.h"
#include "write_all.h"

namespace lw::launchpad {

// Only a leading space becomes \s, since readers drop blanks after the equals sign; out is empty
// for the first character alone.
std::string escape_desktop_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += out.empty() ? "\\s" : " "; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// A percent sign would start a field code in Exec, so it is doubled: a$b% becomes "a\$b%%", quotes
// included.
std::string quote_exec_argument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string desktop_entry_text(const std::filesystem::path& target) {
  const std::string name(kProductName);
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + escape_desktop_value(name) + "\n";
  text += "Comment=" + escape_desktop_value(name) + "\n";
  // Quoted as an argument first, then escaped as a value: readers undo the two in turn.
  text += "Exec=" + escape_desktop_value(quote_exec_argument(target.string())) + "\n";
  text += "Path=" + escape_desktop_value(target.parent_path().string()) + "\n";
  text += "Icon=" + std::string(kIconName) + "\n";
  text += "Terminal=false\n";
  return text;
}

// Launchers on the desktop get the execute bit, which some desktops require before they start one.
support::Result<void, std::string> create_shortcut(const std::filesystem::path& link,
                                                   const std::filesystem::path& target,
                                                   bool launcher) {
  return write_file_replacing(link.string(), desktop_entry_text(target), launcher ? 0755 : 0644);
}

}  // namespace lw::launchpad
