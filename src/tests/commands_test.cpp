// The commands of the two plugins as the page reaches them, without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "command_fixture.h"
#include "lib/file_write.h"

namespace fs = std::filesystem;
using namespace brivel::shell;
using namespace brivel::shell::testing_support;
using nlohmann::json;

// A handler added straight to the bridge under a key the access list refuses is never entered, and
// the reply carries the ACL text instead. The second call shows the same refusal text for a
// file-system key, checked before any payload field such as `path` matters.
TEST_F(Commands, ARefusedCommandNeverRuns) {
  bool ran = false;
  runtime->bridge().add("plugin:dialog|confirm", [&](CommandInvocation invocation) {
    ran = true;
    invocation.respond(CommandReply::success(true));
  });
  const auto reply = call("plugin:dialog|confirm", json{{"message", "Delete?"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Command plugin:dialog|confirm not allowed by ACL");
  EXPECT_FALSE(ran);
  EXPECT_EQ(call("plugin:fs|read_file", json{{"path", home + "/a"}}).error,
            "Command plugin:fs|read_file not allowed by ACL");
}

TEST_F(Commands, APageFromAnotherOriginOrWindowIsGrantedNothing) {
  // The first caller keeps the main window label but clears the second field, the other keeps that
  // field under another label; the test expects either change alone to be refused.
  for (CallerInfo caller : {CallerInfo{"main", false}, CallerInfo{"other", true}}) {
    const auto reply = writeFile(home + "/a.stl", "bytes", "{}", caller);
    EXPECT_EQ(reply.error, "Command plugin:fs|write_file not allowed by ACL");
  }
  // The refusal comes before anything touches the disk, so no file is left behind.
  EXPECT_FALSE(fs::exists(home + "/a.stl"));
}

TEST_F(Commands, GrantedCoreCommandsAnswerOrNameWhatIsMissing) {
  // These three granted keys answer with fixed values from the application context built in the
  // fixture.
  EXPECT_EQ(call("plugin:app|name").value, "Brivel");
  EXPECT_EQ(call("plugin:app|version").value, "0.1.0");
  EXPECT_EQ(call("plugin:app|identifier").value, "com.quellmar.brivel");
  // Keys that pass the access check but have nothing behind them fail with a text naming the key,
  // so the page learns which command is missing.
  for (const char* key : {"plugin:window|title", "plugin:image|from_bytes", "plugin:webview|internal_toggle_devtools"}) {
    const auto reply = call(key);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, std::string("command ") + key + " is not available in this host");
  }
}

// The reply callback reads the picked set at the moment the answer arrives, so the pick must be
// recorded before the page is answered; a page writing straight after the answer would otherwise
// be refused. With the inline task runner, invoke has answered by the time it returns, which the
// check after it relies on.
TEST_F(Commands, SaveAnswersThePickedPathWithThePickAlreadyAllowed) {
  const std::string picked = outside + "/brivel-stand.3mf";
  picker->answer = picked;
  bool allowedAtAnswer = false;
  runtime->bridge().invoke({"main", true},
                           CommandCall{"plugin:dialog|save", json{{"options", {{"defaultPath", "brivel-stand.3mf"}}}}, {}, {}},
                           [&](CommandReply reply) {
                             EXPECT_EQ(reply.value, picked);
                             allowedAtAnswer = runtime->pickedFiles().contains(picked);
                           });
  EXPECT_TRUE(allowedAtAnswer);
  ASSERT_EQ(picker->requests.size(), 1u);
  EXPECT_EQ(picker->requests[0].defaultPath, "brivel-stand.3mf");
}

TEST_F(Commands, SaveHandsTheDialogItsNameAndOneFilter) {
  // A null answer from the picker is a cancel, and the page gets null. The fixture's default
  // options carry one filter, checked field by field here.
  picker->answer = std::nullopt;
  EXPECT_TRUE(save().value.is_null());
  ASSERT_EQ(picker->requests.size(), 1u);
  const auto& request = picker->requests[0];
  EXPECT_EQ(request.defaultPath, "brivel-stand.3mf");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "3MF model");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"3mf"});
}

TEST_F(Commands, ThePickedFileIsWritableWhereverItLiesButNotItsNeighbours) {
  const std::string picked = outside + "/brivel-ball.stl";
  picker->answer = picked;
  ASSERT_EQ(save().value, picked);
  // The explicit length keeps the zero bytes inside the literal, which a plain C string would cut
  // at the first zero.
  const std::string bytes("solid\0\1\2\3 end", 14);
  const auto written = writeFile(picked, bytes);
  EXPECT_TRUE(written.ok) << written.error;
  // A successful write_file answers null, not a count.
  EXPECT_TRUE(written.value.is_null());
  EXPECT_EQ(readText(picked), bytes);
  // A pick allows that one file only: a sibling in the same folder outside home stays forbidden
  // and is not created.
  const auto beside = writeFile(outside + "/other.stl", bytes);
  EXPECT_EQ(beside.error, "forbidden path: " + outside + "/other.stl");
  EXPECT_FALSE(fs::exists(outside + "/other.stl"));
}

// A folder name in Latin-1, as older disks have them: the page gets the path as text with U+FFFD
// for the byte, and that text leads to the folder as picked while it names nothing else.
TEST_F(Commands, APickedPathThatIsNotUtf8IsWrittenWhereItWasPicked) {
  // The folder name holds a byte that is not UTF-8; the look-alike puts U+FFFD in its place. The
  // answer is the look-alike text, and writing to it must land in the Latin-1 folder, so the
  // runtime leads the replaced text back to the picked bytes.
  const std::string latin = home + "/caf\xE9", lookAlike = home + "/caf\uFFFD";
  fs::create_directories(latin);
  picker->answer = latin + "/ball.stl";
  const auto answer = save();
  ASSERT_TRUE(answer.value.is_string()) << answer.error;
  EXPECT_EQ(answer.value.get<std::string>(), lookAlike + "/ball.stl");
  EXPECT_TRUE(writeFile(answer.value, "whole file").ok);
  EXPECT_EQ(readText(latin + "/ball.stl"), "whole file");
  // The open, write, close route resolves the same text to the same file; truncate drops the ten
  // bytes written before, and write answers the nine bytes it took.
  const auto opened = call("plugin:fs|open", json{{"path", answer.value}, {"options", {{"write", true}, {"truncate", true}}}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(call("plugin:fs|write", nullptr, bytesOf("in pieces"), {{"rid", std::to_string(opened.value.get<int>())}}).value, 9);
  EXPECT_TRUE(call("plugin:resources|close", json{{"rid", opened.value}}).ok);
  EXPECT_EQ(readText(latin + "/ball.stl"), "in pieces");
  // No folder with the look-alike name was created along the way.
  EXPECT_FALSE(fs::exists(lookAlike));
  // Beside it, nothing: the text of another file leads nowhere near the picked folder.
  EXPECT_FALSE(writeFile(lookAlike + "/other.stl", "x").ok);
  // Writing the look-alike text of another file was refused, and nothing appeared in the real
  // folder.
  EXPECT_FALSE(fs::exists(latin + "/other.stl"));
}

// A real folder whose name is the picked one's text is never shadowed by the pick: picked beside
// it, the pick is refused (the page's write would go to the real folder); made after the pick, the
// text names it, and the write goes there as to any folder of the home folder.
TEST_F(Commands, APickedPathThatIsNotUtf8NeverShadowsARealFolderOfTheSameText) {
  // Both folders exist, so the replaced text would name the real look-alike folder; save fails
  // instead of answering a path. The error shows the picked bytes with the odd byte as a
  // backslash, x and two lowercase hex digits.
  const std::string latin = home + "/caf\xE9", lookAlike = home + "/caf\uFFFD";
  fs::create_directories(latin);
  fs::create_directories(lookAlike);
  picker->answer = latin + "/ball.stl";
  const auto refused = save();
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "failed to open file at path: " + home + "/caf\\xe9/ball.stl with error: its name is not UTF-8 "
                           "and reads as " + lookAlike + "/ball.stl, which names another entry");
  // A refused pick records nothing under the look-alike path.
  EXPECT_FALSE(runtime->pickedFiles().contains(lookAlike + "/ball.stl"));

  // With the real folder gone the same pick is answered; the folder is then made anew, and a write
  // to its text goes there because any path under home is allowed, leaving the Latin-1 folder
  // untouched.
  fs::remove(lookAlike);
  ASSERT_EQ(save().value, lookAlike + "/ball.stl");
  fs::create_directories(lookAlike);
  EXPECT_TRUE(writeFile(lookAlike + "/ball.stl", "real folder").ok);
  EXPECT_EQ(readText(lookAlike + "/ball.stl"), "real folder");
  EXPECT_FALSE(fs::exists(latin + "/ball.stl"));
}

TEST_F(Commands, CancellingAllowsNothing) {
  // Both no answer and an empty path count as a cancel, each answering null.
  for (std::optional<std::string> answer : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    picker->answer = answer;
    EXPECT_TRUE(save().value.is_null());
  }
  // After the cancels the default name outside home is still forbidden, so a cancel grants
  // nothing.
  EXPECT_EQ(writeFile(outside + "/brivel-stand.3mf", "x").error, "forbidden path: " + outside + "/brivel-stand.3mf");
}

TEST_F(Commands, TheAnswerWaitsForTheDialog) {
  // A deferred picker keeps the callback instead of answering, so invoke returns with no reply
  // until the test calls it.
  picker->deferred = true;
  std::optional<CommandReply> reply;
  runtime->bridge().invoke({"main", true}, CommandCall{"plugin:dialog|save", nullptr, {}, {}},
                           [&](CommandReply answer) { reply = answer; });
  EXPECT_FALSE(reply.has_value());
  // Calling the kept callback later delivers the reply through the same path as an immediate
  // answer.
  picker->pending(outside + "/late.stl");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->value, outside + "/late.stl");
}

TEST_F(Commands, SaveRefusesMalformedOptions) {
  // Four shapes are refused: options that are not an object, filters that are not a list, a filter
  // name that is a number and a default path that is a number. The picker never receives a request
  // for any of them.
  for (const json& options : {json("x"), json{{"filters", "3mf"}}, json{{"filters", {{{"name", 1}}}}},
                              json{{"defaultPath", 7}}}) {
    const auto reply = save(options);
    EXPECT_FALSE(reply.ok) << options;
    EXPECT_TRUE(reply.error.starts_with("invalid payload for plugin:dialog|save: ")) << reply.error;
  }
  EXPECT_TRUE(picker->requests.empty());
}

TEST_F(Commands, WriteFileCreatesOrReplacesTheFileInTheHomeFolder) {
  // The space and the accented letter in the name reach the host through encodeComponent's
  // percent-encoding. Writing 5000 bytes then five leaves only the five, so a write replaces
  // rather than overwrites in place.
  const std::string path = home + "/projects/ball é.stl";
  EXPECT_TRUE(writeFile(path, std::string(5000, 'a')).ok);
  EXPECT_TRUE(writeFile(path, "short").ok);
  EXPECT_EQ(readText(path), "short");
  // An empty body still creates the file, with size zero.
  EXPECT_TRUE(writeFile(home + "/empty.stl", "").ok);
  EXPECT_EQ(fs::file_size(home + "/empty.stl"), 0u);
}

// Placeholders keep the cases independent of the temporary folders made in SetUp.
struct WriteFailureCase {
  const char* name;
  std::string path;        // "$H" home, "$O" a folder outside
  std::string expected;    // "$P" the path as given
};

class WriteFileFailure : public Commands, public testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFileFailure, ReportsTheHostsText) {
  // The path is expanded first with an empty `$P`, then the expected text with the real path. For
  // example `$O/x.stl` becomes the outside folder plus `/x.stl`, and `forbidden path: $P` becomes
  // that same text after the prefix.
  auto expand = [&](std::string text, const std::string& path) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"$H", home}, {"$O", outside}, {"$P", path}}) {
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
  };
  const std::string path = expand(GetParam().path, "");
  const auto reply = writeFile(path, "bytes");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, expand(GetParam().expected, path));
}

// EscapingHome shows the path reported as given, with its `..` kept, and refused even though it
// begins with home. The last two cases carry the system's error text for a missing folder and for
// a directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFileFailure,
    testing::Values(
        WriteFailureCase{"OutsideHome", "$O/x.stl", "forbidden path: $P"},
        WriteFailureCase{"OtherRoot", "/etc/brivel-test.stl", "forbidden path: $P"},
        WriteFailureCase{"Relative", "x.stl", "forbidden path: $P"},
        WriteFailureCase{"EscapingHome", "$H/../outside/x.stl", "forbidden path: $P"},
        WriteFailureCase{"MissingFolder", "$H/missing/x.stl",
                         "failed to open file at path: $P with error: No such file or directory"},
        WriteFailureCase{"AFolder", "$H/projects", "failed to open file at path: $P with error: Is a directory"}),
    [](const testing::TestParamInfo<WriteFailureCase>& info) { return std::string(info.param.name); });

TEST_F(Commands, WriteFileChecksItsRequest) {
  // Each refusal names what is wrong with the request: no body, no `path` header, a `%2` that is
  // not whole percent-encoding, options that are not a JSON object, and an option the host does
  // not support.
  const auto noBody = call("plugin:fs|write_file", nullptr, std::nullopt, {{"path", encodeComponent(home + "/a")}});
  EXPECT_EQ(noBody.error, "plugin:fs|write_file takes the file's bytes as the request body");
  EXPECT_EQ(call("plugin:fs|write_file", nullptr, bytesOf("x"), {}).error, "plugin:fs|write_file needs the header `path`");
  EXPECT_EQ(call("plugin:fs|write_file", nullptr, bytesOf("x"), {{"path", "%2"}}).error,
            "plugin:fs|write_file: the header `path` is not percent-encoded text");
  EXPECT_EQ(writeFile(home + "/a", "x", "not json").error, "plugin:fs|write_file: the header `options` is not a JSON object");
  EXPECT_EQ(writeFile(home + "/a", "x", R"({"append":true})").error,
            "plugin:fs|write_file: unsupported write option `append`");
  // `create` and a false `append` are accepted, and an empty options header is taken as no
  // options.
  EXPECT_TRUE(writeFile(home + "/a", "x", R"({"create":true,"append":false})").ok);
  EXPECT_TRUE(writeFile(home + "/b", "x", "").ok);
  EXPECT_EQ(readText(home + "/a"), "x");
}

TEST_F(Commands, OpenIsForWritingOnly) {
  // No options, read alone, and read with write all get the same refusal; only options with write
  // are accepted.
  for (const json& options : {json::object(), json{{"read", true}}, json{{"read", true}, {"write", true}}}) {
    const auto reply = call("plugin:fs|open", json{{"path", home + "/a.stl"}, {"options", options}});
    EXPECT_EQ(reply.error, "plugin:fs|open opens files for writing only") << options;
  }
  // A write-mode open is checked against the same allowed paths as write_file.
  EXPECT_EQ(call("plugin:fs|open", json{{"path", outside + "/a"}, {"options", {{"write", true}, {"create", true}}}}).error,
            "forbidden path: " + outside + "/a");
}

TEST_F(Commands, OpenRefusesWhatIsNotARegularFileWithoutWaiting) {
  const std::string pipe = home + "/pipe.stl";
  // Opening a FIFO for writing can block until a reader appears; the test expects a refusal at
  // once instead.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  picker->answer = outside + "/picked.stl";
  ASSERT_EQ(save().value, outside + "/picked.stl");
  // The picked file is replaced by a link after the pick, so the pick cannot be used to reach the
  // link's target.
  fs::create_symlink(outside + "/target.stl", outside + "/picked.stl");
  const std::pair<std::string, std::string> cases[] = {
      {pipe, "failed to open file at path: " + pipe + " with error: not a regular file"},
      {home + "/projects", "failed to open file at path: " + home + "/projects with error: Is a directory"},
      // A link put in the picked file's place after the pick is not followed.
      {outside + "/picked.stl",
       "failed to open file at path: " + outside + "/picked.stl with error: Too many levels of symbolic links"},
  };
  for (const auto& [path, expected] : cases) {
    const auto reply = call("plugin:fs|open", json{{"path", path}, {"options", {{"write", true}, {"create", true}}}});
    EXPECT_EQ(reply.error, expected);
  }
  // No case followed the link, so its target never came into being.
  EXPECT_FALSE(fs::exists(outside + "/target.stl"));
}

TEST_F(Commands, OpenOfAPickedLinkWritesTheFileItLedToAtThePick) {
  fs::create_directories(outside + "/nas");
  std::ofstream(outside + "/nas/ball.stl") << "old";
  // The link's target is relative and resolves inside the outside folder; it exists at the time of
  // the pick.
  fs::create_symlink("nas/ball.stl", outside + "/ball.stl");
  picker->answer = outside + "/ball.stl";
  ASSERT_EQ(save().value, outside + "/ball.stl");
  const auto opened =
      call("plugin:fs|open", json{{"path", outside + "/ball.stl"}, {"options", {{"write", true}, {"truncate", true}}}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(call("plugin:fs|write", nullptr, bytesOf("new"), {{"rid", std::to_string(opened.value.get<int>())}}).value, 3);
  EXPECT_TRUE(call("plugin:resources|close", json{{"rid", opened.value}}).ok);
  // The write went through the link to the file it named, and the link itself is kept, not
  // replaced by a regular file.
  EXPECT_EQ(readText(outside + "/nas/ball.stl"), "new");
  EXPECT_TRUE(fs::is_symlink(outside + "/ball.stl"));
}

TEST_F(Commands, OpenWriteAndCloseWriteAFileInPieces) {
  const auto opened =
      call("plugin:fs|open", json{{"path", home + "/parts.stl"}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(opened.ok) << opened.error;
  // write takes the id as header text while close takes it in the JSON payload, so both forms come
  // from the same opened value.
  const std::string rid = std::to_string(opened.value.get<std::uint32_t>());
  EXPECT_EQ(call("plugin:fs|write", nullptr, bytesOf("abc"), {{"rid", rid}}).value, 3);
  EXPECT_EQ(call("plugin:fs|write", nullptr, bytesOf("de"), {{"rid", rid}}).value, 2);
  EXPECT_TRUE(call("plugin:resources|close", json{{"rid", opened.value}}).ok);
  EXPECT_EQ(readText(home + "/parts.stl"), "abcde");
  // After close the id is gone for both commands, with the same unknown-id text.
  EXPECT_EQ(call("plugin:fs|write", nullptr, bytesOf("x"), {{"rid", rid}}).error, "unknown resource id " + rid);
  EXPECT_EQ(call("plugin:resources|close", json{{"rid", opened.value}}).error, "unknown resource id " + rid);
}

TEST_F(Commands, TheDialogPluginAddsItsPageScriptAfterTheBridge) {
  // The bridge script comes first and the dialog plugin's script after it, in registration order.
  ASSERT_EQ(runtime->pageScripts().size(), 2u);
  EXPECT_EQ(runtime->pageScripts()[0], bridgePageScript());
  EXPECT_EQ(runtime->pageScripts()[1], dialogPageScript());
  EXPECT_NE(bridgePageScript().find("__BRIVEL_HOST__"), std::string_view::npos);
  EXPECT_NE(bridgePageScript().find(std::string(kCommandRoutePrefix)), std::string_view::npos);
  EXPECT_NE(bridgePageScript().find(std::string(kMessageHandlerName)), std::string_view::npos);
  EXPECT_NE(dialogPageScript().find("plugin:dialog|confirm"), std::string_view::npos);
}

namespace {

// Each destruction bumps the shared counter, so the test can see when the builder lets a plugin
// go.
class NamedPlugin final : public Plugin {
 public:
  NamedPlugin(std::string name, int* released) : name_(std::move(name)), released_(released) {}
  ~NamedPlugin() override { ++*released_; }
  std::string_view name() const override { return name_; }
  void setup(Runtime&) override {}

 private:
  std::string name_;
  int* released_;
};

}  // namespace

// Adding a plugin under a name already present destroys the old one and puts the new one last, so
// fs, dialog becomes dialog, fs.
TEST(PluginList, RegistersInOrderAndReplacesByName) {
  int released = 0;
  Builder builder = Builder::withDefaults();
  builder.plugin(std::make_unique<NamedPlugin>("fs", &released));
  builder.plugin(std::make_unique<NamedPlugin>("dialog", &released));
  EXPECT_EQ(builder.plugins().names(), (std::vector<std::string_view>{"fs", "dialog"}));
  builder.plugin(std::make_unique<NamedPlugin>("fs", &released));
  EXPECT_EQ(released, 1);
  EXPECT_EQ(builder.plugins().names(), (std::vector<std::string_view>{"dialog", "fs"}));
}

TEST(PluginList, TheStudiosPluginsAreFsThenDialog) {
  Builder builder = Builder::withDefaults();
  // builder.plugin returns the builder, which allows the chain; this is the order the two plugins
  // are added in the fixture too.
  builder.plugin(makeFsPlugin()).plugin(makeDialogPlugin(std::make_shared<StandInPicker>()));
  EXPECT_EQ(builder.plugins().names(), (std::vector<std::string_view>{"fs", "dialog"}));
}

TEST(TaskPool, DrainLetsARunningWriteFinish) {
  char pattern[] = "/tmp/brivel-pool-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const std::string path = folder + "/late.bin";
  const std::vector<std::uint8_t> bytes(8 * 1024 * 1024, 0x5A);
  // The spin below makes sure the task has begun, so drain meets a write in progress rather than
  // one still queued.
  std::atomic<bool> started{false};
  {
    // This pool discards continuations; the task returns none anyway.
    ThreadPool pool([](Continuation) {});
    pool.run([&]() -> Continuation {
      started = true;
      // The sleep keeps the eight-megabyte write from starting until drain has been called.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_FALSE(writeWholeFile(WriteTarget{path, folder, "", "late.bin"}, path, bytes).has_value());
      return nullptr;
    });
    while (!started) std::this_thread::yield();
    pool.drain();
    // Drain returned only after the whole file was on disk.
    EXPECT_EQ(fs::file_size(path), bytes.size());
  }
  fs::remove_all(folder);
}

// Tasks of one place run in order, one at a time; other places go on beside places whose tasks are
// held, each on a thread of its own, however many places are held.
TEST(TaskPool, PlacesThatAreHeldHoldOnlyTheirOwnTasks) {
  auto mailbox = Mailbox::make();
  std::vector<std::string> done;  // touched on this thread only, by the events
  // Reports are posted to the mailbox, so `done` is only changed inside runUntil on this thread.
  const auto report = [mailbox, &done](std::string what) {
    mailbox->post([&done, what] { done.push_back(what); });
  };
  constexpr int kHeld = 40;
  std::vector<std::unique_ptr<Gate>> gates;
  ThreadPool pool(mailbox->poster());
  for (int i = 0; i < kHeld; ++i) {
    gates.push_back(std::make_unique<Gate>());
    const std::string place = "/mnt/nas" + std::to_string(i);
    // run answers an optional refusal, empty when the task is taken; the pair names the place and
    // describes the task.
    EXPECT_FALSE(pool.run([&, gate = gates.back().get(), i]() -> Continuation {
      gate->wait();
      report("nas " + std::to_string(i));
      return nullptr;
    }, {place, "write to " + place + "/a"}));
    // This task waits behind the held one at the same place.
    EXPECT_FALSE(pool.run([&]() -> Continuation { report("behind"); return nullptr; }, {place, "write to " + place + "/b"}));
  }
  for (int i = 0; i < 50; ++i) {
    // All fifty share one place, so they must run one at a time and report in order.
    EXPECT_FALSE(pool.run([&, i]() -> Continuation { report("home " + std::to_string(i)); return nullptr; },
                          {"/home/u", "home"}));
  }
  for (int i = 0; i < 20; ++i) {
    const std::string place = "/home/u/folder" + std::to_string(i);
    // Each of these has a place of its own, and its continuation is posted back through the
    // mailbox as one more event.
    EXPECT_FALSE(pool.run([&, i]() -> Continuation { report("folder " + std::to_string(i)); return []{}; },
                          {place, "write to " + place + "/c"}));
  }
  // Seventy is the fifty home reports plus the twenty folder reports; with all gates closed no
  // held place can report.
  ASSERT_TRUE(mailbox->runUntil([&] { return done.size() == 70; }));
  std::vector<std::string> home;
  for (const std::string& what : done) {
    if (what.starts_with("home ")) home.push_back(what);
  }
  ASSERT_EQ(home.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(home[i], "home " + std::to_string(i));
  // Opening one gate lets that place's held task finish and then the task behind it, in that
  // order.
  gates[7]->open();
  ASSERT_TRUE(mailbox->runUntil([&] { return done.size() == 72; }));
  EXPECT_EQ(done[70], "nas 7");
  EXPECT_EQ(done[71], "behind");
  // The end waits a little, names the held tasks and those behind them, and starts nothing more.
  const auto unfinished = pool.drain(std::chrono::milliseconds(100));
  EXPECT_EQ(unfinished.size(), 2u * (kHeld - 1));
  EXPECT_EQ(std::count(unfinished.begin(), unfinished.end(), "write to /mnt/nas7/a"), 0);
  EXPECT_EQ(std::count(unfinished.begin(), unfinished.end(), "write to /mnt/nas0/b"), 1);
  EXPECT_EQ(std::count(unfinished.begin(), unfinished.end(), "home"), 0);
  for (auto& gate : gates) gate->open();
  // Opening the gates lets the thirty-nine held tasks report, but no further "behind" appears:
  // after drain nothing queued is started.
  ASSERT_TRUE(mailbox->runUntil([&] { return done.size() == 72 + kHeld - 1; }));
  EXPECT_EQ(std::count(done.begin(), done.end(), "behind"), 1);
  // After drain, run executes the task at once on the calling thread; its report still goes
  // through the mailbox.
  pool.run([&]() -> Continuation { report("inline"); return nullptr; });  // after the end: at once, here
  ASSERT_TRUE(mailbox->runUntil([&] { return done.size() == 72 + kHeld; }));
  EXPECT_EQ(done.back(), "inline");
}

// Behind a held task wait a bounded number of tasks holding a bounded number of bytes; past that a
// task is refused at once and what it holds is let go. A place with nothing waiting takes a task of
// any size, and a pool with every thread held refuses a new place instead of making it wait.
TEST(TaskPool, WhatWaitsBehindAHeldPlaceIsBounded) {
  auto mailbox = Mailbox::make();
  Gate nas;
  // The second argument gives the pool two threads, used up later by two held places.
  ThreadPool pool(mailbox->poster(), 2);
  const auto drainFirst = [&] { nas.open(); pool.drain(); };
  EXPECT_FALSE(pool.run([&]() -> Continuation { nas.wait(); return nullptr; }, {"/mnt/nas", "held"}));
  // Ten MiB per task, declared to the pool in the third field of the place.
  constexpr std::size_t kPayload = 10 << 20;
  std::vector<std::weak_ptr<std::vector<std::uint8_t>>> payloads;
  std::size_t taken = 0, refused = 0;
  for (int i = 0; i < 100; ++i) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(kPayload, 1);
    payloads.push_back(bytes);
    const auto refusal = pool.run([bytes]() -> Continuation { return nullptr; }, {"/mnt/nas", "write", kPayload});
    // Dropping the test's own reference means the weak pointer below can only stay alive through
    // the pool.
    bytes.reset();
    if (!refusal) {
      ++taken;
      continue;
    }
    ++refused;
    EXPECT_EQ(*refusal, "too many earlier writes to this folder have not finished");
    EXPECT_TRUE(payloads.back().expired()) << "a refused task still holds its bytes";
  }
  // The number taken is the byte bound divided by the payload, rounded down.
  EXPECT_EQ(taken, ThreadPool::kMaxWaitingBytes / kPayload);
  EXPECT_EQ(refused, 100 - taken);
  // One task larger than the bound is taken where nothing waits, and tasks without bytes are bounded
  // by their count.
  Gate other;
  // A second held place takes the pool's other thread.
  EXPECT_FALSE(pool.run([&]() -> Continuation { other.wait(); return nullptr; }, {"/mnt/usb", "held"}));
  // Nothing waits at this place yet, so a task of twice the byte bound is still taken.
  EXPECT_FALSE(pool.run([]() -> Continuation { return nullptr; }, {"/mnt/usb", "big", ThreadPool::kMaxWaitingBytes * 2}));
  std::size_t small = 0;
  while (!pool.run([]() -> Continuation { return nullptr; }, {"/mnt/usb", "small"})) ++small;
  // The big task already counts as one waiting, so the small ones stop one short of the task
  // bound.
  EXPECT_EQ(small, ThreadPool::kMaxWaitingTasks - 1);
  // Both threads are held: a third place is refused at once.
  const auto third = pool.run([]() -> Continuation { return nullptr; }, {"/home/u", "home"});
  EXPECT_EQ(third, "too many folders are being written at once");
  // Both gates are opened before the final drain so each held task can end.
  other.open();
  drainFirst();
}

TEST(Origin, IsSchemeAndHost) {
  // The origin keeps only scheme and host, lowercased. A host that only begins with localhost
  // stays distinct, and user info or schemes without a host give "null".
  EXPECT_EQ(originOf("brivel://localhost/index.html?x#y"), "brivel://localhost");
  EXPECT_EQ(originOf("BRIVEL://LocalHost"), "brivel://localhost");
  EXPECT_EQ(originOf("brivel://localhost.evil.example/x"), "brivel://localhost.evil.example");
  EXPECT_EQ(originOf("brivel://user@localhost/x"), "null");
  EXPECT_EQ(originOf("file:///etc/passwd"), "null");
  EXPECT_EQ(originOf("about:blank"), "null");
  EXPECT_EQ(originOf("data:text/html,hi"), "null");
}

// ---- every text made of what the page gave passes the one escape

namespace {

// A name with a line feed, an escape character, a byte that is not UTF-8 and a backslash, and how
// every text shows it.
const std::string kNastyName = "a\nb\x1b[31m\xE8\\c";
// Each control byte and the non-UTF-8 byte become a backslash, x and two lowercase hex digits, and
// the backslash is doubled; letters and `[` stay as they are.
const std::string kNastyShown = "a\\x0ab\\x1b[31m\\xe8\\\\c";

// Declared ahead so each case's function can take the test class by reference.
class EscapedText;

struct EscapeCase {
  const char* name;
  // Prepares the files and makes the call; answers the reply.
  std::function<CommandReply(EscapedText&, const std::string& home, const std::string& outside)> send;
  // "$H" home, "$O" outside, "$N" the name as shown.
  std::string expected;
};

// The using-declarations make the fixture's protected helpers public, so the case functions
// outside the class can call them.
class EscapedText : public Commands, public testing::WithParamInterface<EscapeCase> {
 public:
  using Commands::call;
  using Commands::writeFile;
};

// Each case carries the same name to a different refusal text, so every one of them must use the
// same escape.
const EscapeCase kEscapeCases[] = {
    {"ForbiddenPath", [](EscapedText& t, auto&, auto& outside) { return t.writeFile(outside + "/" + kNastyName, "x"); },
     "forbidden path: $O/$N"},
    {"MissingFolder",
     [](EscapedText& t, auto& home, auto&) { return t.writeFile(home + "/" + kNastyName + "/x.stl", "x"); },
     "failed to open file at path: $H/$N/x.stl with error: No such file or directory"},
    {"AFolder",
     [](EscapedText& t, auto& home, auto&) {
       // The folder is made with the name itself, so the write finds a directory there.
       fs::create_directories(home + "/" + kNastyName);
       return t.writeFile(home + "/" + kNastyName, "x");
     },
     "failed to open file at path: $H/$N with error: Is a directory"},
    {"OpenAPipe",
     [](EscapedText& t, auto& home, auto&) {
       ::mkfifo((home + "/" + kNastyName).c_str(), 0644);
       // The FIFO stands in the file's place, and the open asks only for write, without create.
       return t.call("plugin:fs|open",
                                               json{{"path", home + "/" + kNastyName}, {"options", {{"write", true}}}});
     },
     "failed to open file at path: $H/$N with error: not a regular file"},
    {"OpenOutside",
     [](EscapedText& t, auto&, auto& outside) {
       return t.call("plugin:fs|open",
                                               json{{"path", outside + "/" + kNastyName}, {"options", {{"write", true}}}});
     },
     "forbidden path: $O/$N"},
    {"WriteOption",
     [](EscapedText& t, auto& home, auto&) {
       // nlohmann's dump with the replace handler puts the replacement character in place of the
       // byte that is not UTF-8, so the option name reaches the host as valid text; that character
       // then shows unescaped while the other bytes are escaped as usual.
       return t.writeFile(home + "/x.stl", "x", json{{kNastyName, true}}.dump(-1, ' ', false, json::error_handler_t::replace));
     },
     "plugin:fs|write_file: unsupported write option `a\\x0ab\\x1b[31m\xEF\xBF\xBD\\\\c`"},
    {"RefusedCommand", [](EscapedText& t, auto&, auto&) { return t.call("plugin:fs|" + kNastyName); },
     "Command plugin:fs|$N not allowed by ACL"},
};

}  // namespace

// Each case is expanded as in WriteFileFailure, with `$N` standing for the escaped name.
TEST_P(EscapedText, ShowsEveryByteThePageGaveAsTheOneEscapeDoes) {
  const EscapeCase& c = GetParam();
  const auto reply = c.send(*this, home, outside);
  std::string expected = c.expected;
  for (auto [key, value] : {std::pair<std::string, std::string>{"$H", home}, {"$O", outside}, {"$N", kNastyShown}}) {
    for (std::size_t at; (at = expected.find(key)) != std::string::npos;) expected.replace(at, key.size(), value);
  }
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapedText, testing::ValuesIn(kEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// ---- resource ids are taken whole

TEST_F(Commands, AResourceIdPastItsRangeIsRefusedAndClosesNothing) {
  // The file stays open through all the refusals below, so it can show that none of them closed
  // it.
  const auto opened =
      call("plugin:fs|open", json{{"path", home + "/ids.stl"}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(opened.ok) << opened.error;
  const std::uint64_t rid = opened.value.get<std::uint64_t>();
  const std::string closeRefusal = "invalid payload for plugin:resources|close: `rid` is not a resource id";
  // Adding 2^32 would give the same low 32 bits as the real id, so its refusal shows the id is
  // compared whole; negatives, fractions, strings, the largest 64-bit value and 1e30 are refused
  // too.
  for (const json& given : {json(rid + (std::uint64_t{1} << 32)), json(-1), json(1.5), json("1"), json(18446744073709551615ull),
                            json(1e30)}) {
    EXPECT_EQ(call("plugin:resources|close", json{{"rid", given}}).error, closeRefusal) << given;
  }
  // Header text must be the bare decimal digits: a space, a sign, a trailing letter, an empty
  // value or a value past the range all fail.
  for (const std::string given : {std::to_string(rid + (std::uint64_t{1} << 32)), " " + std::to_string(rid),
                                  "+" + std::to_string(rid), "-" + std::to_string(rid), std::to_string(rid) + "x", std::string()}) {
    EXPECT_EQ(call("plugin:fs|write", nullptr, bytesOf("x"), {{"rid", given}}).error,
              "plugin:fs|write: the header `rid` is not a resource id")
        << given;
  }
  // The file is still open under its own id.
  EXPECT_EQ(call("plugin:fs|write", nullptr, bytesOf("kept"), {{"rid", std::to_string(rid)}}).value, 4);
  // Here the payload is the bare number rather than an object with `rid`, and the test expects the
  // close to succeed.
  EXPECT_TRUE(call("plugin:resources|close", rid).ok);
  // Only the last write reached the file, so none of the refused ids wrote or closed anything.
  EXPECT_EQ(readText(home + "/ids.stl"), "kept");
}
