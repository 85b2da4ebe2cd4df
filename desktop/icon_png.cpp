// Writes the program's icon as the PNG files that desktops look up in the
// icon theme: icon_png DIR SIZE... writes DIR/SIZExSIZE/vorlanx.png for
// each SIZE. The icon is drawn on a 32-pixel grid: a size that is a whole
// multiple of it keeps its pixels sharp, any other is smoothed.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "desktop/vorlanx_icon.xpm"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: icon_png DIR SIZE...\n", stderr);
    return 2;
  }
  const QImage icon(vorlanx_icon_xpm);
  if (icon.isNull()) return 1;
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) return 2;
    const Qt::TransformationMode mode =
        size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    const QImage scaled = icon.scaled(size, size, Qt::KeepAspectRatio, mode);
    const QString dir = QString("%1/%2x%2").arg(argv[1]).arg(size);
    if (!QDir().mkpath(dir) || !scaled.save(dir + "/vorlanx.png", "PNG")) return 1;
  }
  return 0;
}
