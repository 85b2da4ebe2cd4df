// Writes the program's icon as the PNG file that desktops look up in the
// icon theme: icon_png OUTPUT.
#include <QImage>
#include <cstdio>

#include "desktop/vorlanx_icon.xpm"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icon_png OUTPUT.png\n", stderr);
    return 2;
  }
  const QImage icon(vorlanx_icon_xpm);
  return !icon.isNull() && icon.save(argv[1], "PNG") ? 0 : 1;
}
