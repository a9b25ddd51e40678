// Start-up of the host: the context-building thread, its failures and the context it builds.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>
#include <cstdlib>

#include "application_context.h"
#include "host_configuration.h"
#include "process_entry.h"
#include "run_application.h"

namespace {

// Has pthread_create's signature and fails every call with EAGAIN without starting a thread.
int refuseThread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

// Replaces the context builder so that the context thread throws.
brivel::shell::ApplicationContext brokenContext(brivel::shell::EmbeddedAssetTable) {
  throw std::runtime_error("broken constant");
}

// The start-up runs in a fresh copy of the test program, not a fork of a threaded one.
class StartupDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs the application inside runProcess and exits with its status, so EXPECT_EXIT always sees the
// process end.
[[noreturn]] void runWith(const brivel::StartupHooks& hooks) {
  std::exit(brivel::runProcess([&] { brivel::runApplicationWith(hooks); }));
}

}  // namespace

// On Linux EAGAIN is error 11, and the anchors require this message to be the whole of stderr.
TEST_F(StartupDeathTest, ARefusedContextThreadEndsWithStatus101) {
  brivel::StartupHooks hooks;
  hooks.createThread = refuseThread;
  EXPECT_EXIT(runWith(hooks), testing::ExitedWithCode(101),
              "^fatal error at src/application_context.cpp:[0-9]+: unable to create thread with 8MiB stack: "
              "Resource temporarily unavailable \\(os error 11\\)\n$");
}

// beforeRun would print a line if the window stage were reached; the anchored pattern leaves no
// room for that line, so the failed context must stop start-up first.
TEST_F(StartupDeathTest, AFailingContextThreadEndsWithStatus101AndNoWindow) {
  brivel::StartupHooks hooks;
  hooks.buildContext = brokenContext;
  hooks.beforeRun = [](brivel::shell::Application&) { std::fputs("a window was made\n", stderr); };
  EXPECT_EXIT(runWith(hooks), testing::ExitedWithCode(101),
              "^fatal error in thread 'brivel-context': broken constant\n"
              "error: the generated application context failed during creation\n$");
}

// Clearing both display variables in the child leaves the application, run with default hooks, no
// display to open.
TEST_F(StartupDeathTest, AnApplicationThatCannotBeBuiltEndsWithStatus101) {
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        runWith(brivel::StartupHooks{});
      },
      testing::ExitedWithCode(101), "fatal error at src/run_application.cpp:[0-9]+: error while running Brivel: cannot open display\n");
}

TEST(ContextThread, RunsWithAnEightMebibyteStackUnderItsName) {
  std::size_t stack = 0;
  std::string name;
  bool onMain = true;
  // Recorded first, so that onMainThread can tell the context thread apart from this one.
  brivel::recordMainThread();
  const auto context = brivel::buildContextOnThread(
      brivel::embeddedAssetTable(), ::pthread_create, [&](brivel::shell::EmbeddedAssetTable assets) {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        // Linux thread names hold at most 15 characters plus NUL, and "brivel-context" has 14.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        onMain = brivel::onMainThread();
        return brivel::applicationContextThread(std::move(assets));
      });
  // 8 MiB is 8388608 bytes; the stack may be larger but not smaller.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "brivel-context");
  EXPECT_FALSE(onMain);
  EXPECT_FALSE(context.assets.entries.empty());
  EXPECT_EQ(context.permissions.grants.size(), 96u);
}

TEST(ApplicationContext, CarriesTheStudiosConfiguration) {
  const auto context = brivel::buildApplicationContext(brivel::embeddedAssetTable());
  const auto& config = context.config;
  EXPECT_EQ(config.productName, "Brivel");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.quellmar.brivel");
  EXPECT_FALSE(config.contentSecurityPolicy.has_value());
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Brivel \xE2\x80\x94 Quellmar");
  EXPECT_EQ(main.width, 1440);
  EXPECT_EQ(main.height, 900);
  EXPECT_EQ(main.minWidth, 980);
  EXPECT_EQ(main.minHeight, 680);
  EXPECT_FALSE(main.maxWidth.has_value());
  EXPECT_FALSE(main.maxHeight.has_value());
  EXPECT_TRUE(main.center && main.resizable && main.decorations && main.visible && main.focus && main.create);
  EXPECT_FALSE(main.devtools || main.incognito || main.maximized || main.fullscreen || main.zoomHotkeysEnabled);
  // The package version matches config.version, 0.1.0.
  EXPECT_EQ(context.package.version.major, 0u);
  EXPECT_EQ(context.package.version.minor, 1u);
  EXPECT_EQ(context.package.version.patch, 0u);
  EXPECT_EQ(context.package.description, "Parametric printable ball generator");
  EXPECT_EQ(context.package.packageName, "brivel");
}

TEST(ApplicationContext, WindowIconIsA32PixelTileWithTransparentCorners) {
  const auto icon = brivel::windowIcon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // RGBA bytes run row by row, so pixel (31,31) has its alpha at (31*32+31)*4+3 = 4095, the last
  // byte.
  const auto alpha = [&](int x, int y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(alpha(16, 16), 255);
  EXPECT_EQ(alpha(16, 2), 255);
}

TEST(SemanticVersion, ParsesAndRefuses) {
  // The pre-release is the text after '-' and the build is the text after '+'.
  const auto version = brivel::shell::parseSemanticVersion("1.22.3-rc.1+build5");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 22u);
  EXPECT_EQ(version.patch, 3u);
  EXPECT_EQ(version.preRelease, "rc.1");
  EXPECT_EQ(version.build, "build5");
  // Refused inputs: too few parts, a non-digit part, a leading zero, an empty pre-release and an
  // empty part.
  for (const char* bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1..3"}) {
    EXPECT_THROW(brivel::shell::parseSemanticVersion(bad), std::invalid_argument) << bad;
  }
}
