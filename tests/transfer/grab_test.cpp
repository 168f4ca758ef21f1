// The real program on a real X server (Xvfb): it starts from its own folder,
// connects and shows its window, which is grabbed from the screen by the X
// tools (xwininfo finds it, ImageMagick's import takes it) and checked.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>

#include "tests/support/skip.h"
#include "tests/transfer/formfixture.h"

namespace {

class ProgramWindow : public korvel::test::FormTest {};

bool pictureEdge(QRgb p) {
  return qAbs(qRed(p) - 0x10) < 24 && qAbs(qGreen(p) - 0x20) < 24 && qAbs(qBlue(p) - 0x40) < 24;
}

// Run inside the X server: starts the program ($1, with the further
// arguments), waits until its window (the one whose class names the program
// file) is on the screen, gives it a second to paint, tells what xwininfo
// knows of it (caption, place), grabs it into $2 and ends the program.
const char* const kGrabScript = R"(
program=$1 grab=$2
shift 2
"$program" "$@" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT
i=0
while [ $i -lt 600 ]; do
  id=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*("KorvelConvert" .*/\1/p' | head -n 1)
  if [ -n "$id" ] && xwininfo -id "$id" | grep -q IsViewable; then
    sleep 1
    xwininfo -id "$id"
    import -window "$id" "$grab"
    exit $?
  fi
  kill -0 $pid 2>/dev/null || { echo "the program ended" >&2; exit 1; }
  i=$((i + 1))
  sleep 0.1
done
echo "the window did not come up" >&2
exit 1
)";

TEST_F(ProgramWindow, LayoutOnTheScreen) {
  QStringList tools;
  for (const char* tool : {"xvfb-run", "xwininfo", "import"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) tools << tool;
  if (!tools.isEmpty()) KORVEL_SKIP("not installed: " << tools.join(", ").toStdString());

  writeStandardFiles(true);
  std::filesystem::copy_file(KORVEL_PROGRAM, folder().programPath());
  // The Access reader goes beside the program, as installed.
  std::filesystem::copy_file(KORVEL_READER, folder().file("korvel-mdbread"));
  const QString grab = QString::fromStdString(folder().file("grab.png"));

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  // The program takes no command-line options, not even the ones the Qt
  // library knows: the window keeps its own place, size and caption.
  program.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", kGrabScript, "sh",
                             QString::fromStdString(folder().programPath()), grab,
                             "-qwindowgeometry", "320x200+0+0", "-qwindowtitle", "Baska"});
  ASSERT_TRUE(program.waitForStarted(10000));
  if (!program.waitForFinished(90000)) {
    program.kill();
    program.waitForFinished();
    FAIL() << "the grab did not end: " << program.readAll().toStdString();
  }
  ASSERT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
  const QString output = QString::fromUtf8(program.readAll());
  ASSERT_TRUE(QFile::exists(grab)) << output.toStdString();
  EXPECT_TRUE(output.contains(QString::fromUtf8("\"KorvelSoft Veri Aktarım\"")))
      << output.toStdString();
  EXPECT_TRUE(output.contains("Absolute upper-left X:  349")) << output.toStdString();
  EXPECT_TRUE(output.contains("Absolute upper-left Y:  126")) << output.toStdString();

  const QImage image = QImage(grab).convertToFormat(QImage::Format_RGB32);
  // KORVEL_KEEP_GRAB=<png> keeps a copy of the grab for a look by eye.
  if (const char* keep = std::getenv("KORVEL_KEEP_GRAB")) image.save(QString::fromLocal8Bit(keep));
  ASSERT_EQ(image.size(), QSize(688, 453));
  const QRgb face = image.pixel(2, 2);  // the window's colour around the picture

  // The picture's top left corner at 44, 98, at its own size.
  EXPECT_TRUE(pictureEdge(image.pixel(44, 98)));
  EXPECT_TRUE(pictureEdge(image.pixel(643, 353)));
  EXPECT_EQ(image.pixel(43, 98), face);
  EXPECT_EQ(image.pixel(44, 97), face);
  EXPECT_EQ(image.pixel(644, 353), face);
  EXPECT_EQ(image.pixel(643, 354), face);

  // The hidden gauge leaves the window's colour.
  for (int y = 401; y < 435; y += 3)
    for (int x = 154; x < 547; x += 7) ASSERT_EQ(image.pixel(x, y), face) << x << "," << y;

  // The buttons' irregular grid: the first column starts at 152, the last
  // button at 151; the second button sits right under the first, the fourth
  // two pixels below the third.
  auto covered = [&](int x, int y) { return image.pixel(x, y) != face; };
  EXPECT_FALSE(covered(151, 23));  // left of dxButton1
  EXPECT_TRUE(covered(152, 23));   // dxButton1's left edge
  EXPECT_TRUE(covered(151, 91));   // dxButton5's left edge
  EXPECT_FALSE(covered(150, 91));
  EXPECT_TRUE(covered(250, 38));   // dxButton1's bottom row ...
  EXPECT_TRUE(covered(250, 39));   // ... straight onto dxButton2
  EXPECT_TRUE(covered(470, 38));   // dxButton3's bottom row
  EXPECT_FALSE(covered(470, 39));  // two rows of the window between 3 and 4
  EXPECT_FALSE(covered(470, 40));
  EXPECT_TRUE(covered(470, 41));  // dxButton4's top
  EXPECT_TRUE(covered(576, 55));  // dxButton4's right edge
  EXPECT_FALSE(covered(577, 55));
  EXPECT_TRUE(covered(250, 76));  // dxButton5's top, under dxButton2 (bottom row 69)
  EXPECT_FALSE(covered(250, 72));
}

}  // namespace
