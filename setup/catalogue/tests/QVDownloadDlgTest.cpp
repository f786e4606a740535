// The download dialog's transfer against a scripted HTTP server: list mode
// (HEAD sums, dropped URLs, all-or-nothing replacement), the counter request,
// progress texts, errors shown once, Cancel from the message pump.
#include "setup/catalogue/QVDownloadDlg.h"

#include "foundation/QVPaths.h"
#include "setup/catalogue/tests/DialogTest.h"
#include "testsupport/RealServers.h"
#include "testsupport/ScriptedServer.h"
#include "testsupport/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {
// Answers each request by its request line ("GET /a"); unknown ones get 404.
TScriptedServer::TScript Routes(std::map<std::string, std::vector<std::string>> routes) {
  // The lambda keeps its own copy of the route table, so the map passed in may go away after the
  // server is built. It serves one request for each connection it is handed.
  return [routes](TScriptPeer &peer) {
    std::string first, line;
    if (!peer.ReadLine(first)) return;
    // Reads and discards header lines up to the blank line that ends them, or until the peer stops
    // sending, so the reply is sent only after the whole request has arrived.
    while (peer.ReadLine(line) && !line.empty()) {
    }
    // The key is the request line without its trailing protocol word: "GET /a HTTP/1.0" becomes
    // "GET /a", because rfind finds the last space.
    const std::string key = first.substr(0, first.rfind(' '));
    const auto found = routes.find(key);
    // A request with no route gets a 404 with an empty body. The dialog tests rely on this for
    // "/gone" and "/missing".
    if (found == routes.end()) {
      peer.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    // Parts go out in order. The "<pause>" marker sleeps 150 ms between parts, so the client sees
    // a partial body and can report progress or be cancelled in the middle of a transfer.
    for (const std::string &part : found->second) {
      if (part == "<pause>")
        TScriptPeer::Sleep(150);
      else
        peer.Send(part);
    }
  };
}

// With head set, Content-Length still counts the body but the body is left off. A HEAD reply
// therefore announces the size a GET of the same route would send.
std::string Ok(const std::string &body, bool head = false) {
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         (head ? "" : body);
}

// Keeps only the GET and HEAD request lines, in the order received, with the protocol word
// stripped. Header lines begin with neither verb, so they drop out.
std::vector<std::string> Requests(const TScriptedServer &server) {
  std::vector<std::string> lines;
  for (const std::string &line : server.Received())
    if (line.rfind("GET ", 0) == 0 || line.rfind("HEAD ", 0) == 0)
      lines.push_back(line.substr(0, line.rfind(' ')));
  return lines;
}

// Runs each dialog against the dialog, statuses and errors members that DialogTest provides. The
// tests compare statuses and errors after each Execute.
class DownloadDlgTest : public DialogTest {
protected:
  // Builds a loopback URL on the port the scripted server listens on.
  std::string URL(const TScriptedServer &server, const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
  }

  // Holds the target files. Write, Read and File all resolve names inside it.
  TempDir dir;
};
} // namespace

TEST_F(DownloadDlgTest, ProgressText) {
  EXPECT_EQ(TQVDownloadDlg::ProgressText(1024, 4096), "1024 bytes out of 4096 transferred");
  // When the size is -1 (unknown), the "out of" part is left off instead of printing the -1.
  EXPECT_EQ(TQVDownloadDlg::ProgressText(1024, -1), "1024 bytes transferred") << "no size known";
}

TEST_F(DownloadDlgTest, ListModeSumsHeadsDropsErrorsAndReplacesTogether) {
  TScriptedServer server(Routes({{"HEAD /a", {Ok("AAAAA", true)}},
                                 {"HEAD /b", {Ok("BBB", true)}},
                                 {"GET /a", {Ok("AAAAA")}},
                                 {"GET /b", {Ok("BBB")}}}));
  dir.Write("a.toc", "old a");
  dir.Write("gone.toc", "old gone");
  TQVDownloadJob job;
  job.ListMode = true;
  // URL and Target are CRLF-separated lists paired by position: the second URL goes to the second
  // target.
  job.URL = URL(server, "/a") + "\r\n" + URL(server, "/gone") + "\r\n" + URL(server, "/b");
  // b.toc goes into "sub", which does not exist yet. The expected read of "sub/b.toc" shows the
  // dialog creates the folder.
  job.Target = dir.File("a.toc") + "\r\n" + dir.File("gone.toc") + "\r\n" + dir.File("sub/b.toc");
  EXPECT_EQ(dialog.Execute(job), mrOk) << dialog.Reason();
  // Every URL is sent a HEAD before any file is fetched. Only URLs whose HEAD succeeded get a GET,
  // so the 404 on "/gone" drops that entry without failing the list.
  EXPECT_EQ(Requests(server),
            (std::vector<std::string>{"HEAD /a", "HEAD /gone", "HEAD /b", "GET /a", "GET /b"}));
  EXPECT_EQ(dir.Read("a.toc"), "AAAAA");
  // The dropped entry's target is not touched and keeps its old content.
  EXPECT_EQ(dir.Read("gone.toc"), "old gone");
  EXPECT_EQ(dir.Read("sub/b.toc"), "BBB");
  // Total is the sum of the HEAD sizes of the surviving entries: 5 for /a plus 3 for /b is 8.
  // Received reaches the same 8.
  EXPECT_EQ(dialog.Total(), 8);
  EXPECT_EQ(dialog.Received(), 8);
  // Fetched names only the URLs actually downloaded, in list order.
  EXPECT_EQ(dialog.Fetched(), (std::vector<std::string>{URL(server, "/a"), URL(server, "/b")}));
  EXPECT_EQ(statuses.back(), "8 bytes out of 8 transferred");
  EXPECT_TRUE(errors.empty());
}

TEST_F(DownloadDlgTest, AListThatFailsHalfwayReplacesNothing) {
  // GET /b announces 10 bytes but sends 3 and then ends, so the list fails during its second
  // download.
  TScriptedServer server(
      Routes({{"HEAD /a", {Ok("AAAAA", true)}},
              {"HEAD /b", {Ok("BBBBBBBBBB", true)}},
              {"GET /a", {Ok("AAAAA")}},
              {"GET /b", {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nBBB"}}}));
  dir.Write("a.toc", "old a");
  dir.Write("b.toc", "old b");
  TQVDownloadJob job;
  job.ListMode = true;
  job.URL = URL(server, "/a") + "\r\n" + URL(server, "/b");
  job.Target = dir.File("a.toc") + "\r\n" + dir.File("b.toc");
  EXPECT_NE(dialog.Execute(job), mrOk);
  // The reason carries the byte count reached and the count announced.
  EXPECT_EQ(dialog.Reason(), "Transfer Incomplete (3 of 10 bytes)");
  // The user sees exactly one message, the generic connect error. The detailed text stays in
  // Reason.
  EXPECT_EQ(errors, std::vector<std::string>{kQVUnableToConnect});
  // a.toc had downloaded in full and still keeps its old content: the list replaces its targets
  // only if every entry succeeds.
  EXPECT_EQ(dir.Read("a.toc"), "old a");
  EXPECT_EQ(dir.Read("b.toc"), "old b");
  // The ".download" working copies next to each target are removed after a failed list.
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.toc.download")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.toc.download")));
}

// Optional files fail alone: one whose server cannot be reached and one cut
// short are left out with their reasons, their old copies kept; the others
// replace theirs. A required file cut short still fails the whole list.
TEST_F(DownloadDlgTest, OptionalFilesThatFailAreLeftOutAlone) {
  // Optional files are tested on two kinds of failure: "/cut" is short by 7 bytes, and "down"
  // points at a port with no server.
  TScriptedServer server(
      Routes({{"HEAD /a", {Ok("AAAAA", true)}},
              {"HEAD /cut", {Ok("CCCCCCCCCC", true)}},
              {"GET /a", {Ok("AAAAA")}},
              {"GET /cut", {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nCCC"}}}));
  // FreePort supplies a port that no scripted server listens on, so connecting fails with
  // "Connection Failed".
  const std::string down = "http://127.0.0.1:" + std::to_string(FreePort()) + "/down";
  dir.Write("a.toc", "old a");
  dir.Write("down.toc", "old down");
  dir.Write("cut.toc", "old cut");
  TQVDownloadJob job;
  job.ListMode = true;
  job.URL = URL(server, "/a") + "\r\n" + down + "\r\n" + URL(server, "/cut");
  job.Target = dir.File("a.toc") + "\r\n" + dir.File("down.toc") + "\r\n" + dir.File("cut.toc");
  // Optional lists target paths, not URLs.
  job.Optional = {dir.File("down.toc"), dir.File("cut.toc")};
  // Both failing entries are optional, so the list as a whole still succeeds.
  EXPECT_EQ(dialog.Execute(job), mrOk) << dialog.Reason();
  EXPECT_EQ(dir.Read("a.toc"), "AAAAA");
  EXPECT_EQ(dir.Read("down.toc"), "old down");
  EXPECT_EQ(dir.Read("cut.toc"), "old cut");
  // The short optional file's working copy is removed too.
  EXPECT_FALSE(std::filesystem::exists(dir.File("cut.toc.download")));
  EXPECT_EQ(dialog.Fetched(), std::vector<std::string>{URL(server, "/a")});
  std::vector<std::string> leftOut;
  // LeftOut keeps each skipped entry's URL and the reason it failed, in list order. The reason
  // text matches what Reason would say for a required file.
  for (const TQVDownloadDlg::TLeftOut &left : dialog.LeftOut())
    leftOut.push_back(left.URL + " (" + left.Reason + ")");
  EXPECT_EQ(leftOut, (std::vector<std::string>{down + " (Connection Failed)",
                                               URL(server, "/cut") +
                                                   " (Transfer Incomplete (3 of 10 bytes))"}));
  // Leaving optional files out shows no message to the user.
  EXPECT_TRUE(errors.empty()) << errors[0];

  // Second run with "cut.toc" no longer optional: its short transfer now fails the whole list, as
  // in the test above.
  job.Optional = {dir.File("down.toc")};
  EXPECT_NE(dialog.Execute(job), mrOk);
  EXPECT_EQ(dialog.Reason(), "Transfer Incomplete (3 of 10 bytes)");
  EXPECT_EQ(errors, std::vector<std::string>{kQVUnableToConnect});
  // The failed required entry keeps its old copy.
  EXPECT_EQ(dir.Read("cut.toc"), "old cut");
}

TEST_F(DownloadDlgTest, ASingleFileIsCountedShowsProgressAndChecksItsSize) {
  const std::string body(4096, 'x');
  // The file's body goes out in two parts with a pause between them, 1024 bytes and then the rest.
  // This makes the 1024-of-4096 state observable.
  TScriptedServer server(
      Routes({{"GET /cgi-bin/cgiwrap/quorvane/dac.cgi?dl=/f.bin", {Ok("counted")}},
              {"GET /f.bin",
               {"HTTP/1.0 200 OK\r\nContent-Length: 4096\r\n\r\n" + body.substr(0, 1024), "<pause>",
                body.substr(1024)}}}));
  // Count together with CounterServer makes the dialog send a counter request under this base
  // before the download.
  dialog.CounterServer = URL(server, "/");
  std::vector<int> percents;
  // Records every percentage the dialog reports, to check the first, one middle and the last
  // value.
  dialog.View.Progress = [&](int p) { percents.push_back(p); };
  TQVDownloadJob job;
  job.URL = URL(server, "/f.bin");
  job.Target = dir.File("f.bin");
  job.Count = true;
  // Integrity.Size is the size the catalogue gives. The download is checked against it after the
  // transfer.
  job.Integrity.Size = 4096;
  EXPECT_EQ(dialog.Execute(job), mrOk) << dialog.Reason();
  // The counter request comes first and carries the full download URL after "dl=". The file's GET
  // follows it.
  EXPECT_EQ(Requests(server),
            (std::vector<std::string>{"GET /cgi-bin/cgiwrap/quorvane/dac.cgi?dl=" + job.URL,
                                      "GET /f.bin"}));
  EXPECT_EQ(statuses.front(), "Connecting...");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "1024 bytes out of 4096 transferred"),
            statuses.end());
  EXPECT_EQ(statuses.back(), "4096 bytes out of 4096 transferred");
  // The percentages run from 0, through 25 (1024 of 4096 after the first part), to 100.
  EXPECT_EQ(percents.front(), 0);
  EXPECT_NE(std::find(percents.begin(), percents.end(), 25), percents.end());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(dir.Read("f.bin"), body);

  // The same file against a catalogue that says 4095 bytes: refused, removed.
  job.Integrity.Size = 4095;
  job.Count = false;
  // A size mismatch ends with mrAbort instead of a failed transfer, and the file already written
  // is deleted.
  EXPECT_EQ(dialog.Execute(job), mrAbort);
  EXPECT_FALSE(std::filesystem::exists(dir.File("f.bin")));
  EXPECT_EQ(errors, std::vector<std::string>{"Downloaded file " + dir.File("f.bin") +
                                             " has 4096 bytes, the catalogue says 4095; it was "
                                             "removed"});
}

TEST_F(DownloadDlgTest, ErrorsAreShownOnceAndNotAfterCancel) {
  // "/slow" announces 100000 bytes, sends 100 and then pauses three times, about 450 ms, giving
  // the cancel time to act mid-transfer.
  TScriptedServer server(
      Routes({{"GET /slow",
               {"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100, 'x'),
                "<pause>", "<pause>", "<pause>"}}}));
  TQVDownloadJob job;
  job.URL = URL(server, "/missing");
  job.Target = dir.File("m.bin");
  // The 404 on "/missing" aborts. Its status line becomes the reason, and one generic message is
  // shown.
  EXPECT_EQ(dialog.Execute(job), mrAbort);
  EXPECT_EQ(dialog.Reason(), "HTTP Error: HTTP/1.0 404 Not Found");
  EXPECT_EQ(errors, std::vector<std::string>{kQVUnableToConnect});
  // No target file is left behind when the server refused the request.
  EXPECT_FALSE(std::filesystem::exists(dir.File("m.bin")));

  // Cancel from the progress, as the window's button does from the pump.
  errors.clear();
  // Cancel is called from inside the progress callback as soon as any byte has arrived, the way
  // the window's button runs from the message pump during the transfer.
  dialog.View.Progress = [&](int) {
    if (dialog.Received() > 0) dialog.Cancel();
  };
  job.URL = URL(server, "/slow");
  // A cancelled run returns mrCancel and leaves State at Cancelled. It shows no error, and the
  // partial file is removed.
  EXPECT_EQ(dialog.Execute(job), mrCancel);
  EXPECT_EQ(dialog.State(), TQVDlState::Cancelled);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("m.bin")));
}

// Types 2 and 3 start with the save dialog, which has asked about replacing
// a file already: no second question follows for HTTP. A place no download
// goes is refused even when the user picks it, before anything is fetched.
TEST_F(DownloadDlgTest, TheSaveDialogAsksOnceAndItsChoiceIsConfined) {
  // The private home supplies the autostart folder used below. RefreshFolders is called after it
  // is set up and again after HOME is changed at the end.
  PrivateHome home;
  RefreshFolders();
  TScriptedServer server(Routes({{"GET /f.bin", {Ok("new bytes")}}}));
  std::vector<std::string> asked;
  // Answering mrCancel means any overwrite question would stop the download. The successful
  // replacement below therefore also shows that no question was asked.
  dialog.View.AskExisting = [&](const std::string &m, const TQVMsgButtons &) {
    asked.push_back(m);
    return mrCancel;
  };
  std::string pick;
  // Stands in for the save dialog. It puts the chosen path into target and reports that the user
  // accepted.
  dialog.View.ChooseSaveTarget = [&](std::string &target) {
    target = pick;
    return true;
  };
  TQVDownloadJob job;
  job.AskSaveLocation = true;
  job.AskOverwrite = true;
  job.URL = URL(server, "/f.bin");
  job.Target = dir.File("suggested.bin");
  job.ItemTitle = "Blue Skin";

  // The pick is an existing file, so the only overwrite question would be the one the save dialog
  // already asked.
  pick = dir.Write("existing.bin", "old bytes");
  EXPECT_EQ(dialog.Execute(job), mrOk) << dialog.Reason();
  EXPECT_TRUE(asked.empty()) << asked.front();
  EXPECT_EQ(dir.Read("existing.bin"), "new bytes");

  const std::string autostart = home.dir.Path() + "home/.config/autostart/";
  std::filesystem::create_directories(autostart);
  // The pick lies inside the autostart folder, which the dialog refuses as a download target.
  pick = autostart + "evil.desktop";
  EXPECT_EQ(dialog.Execute(job), mrAbort);
  const std::string refusal = "The download \"Blue Skin\" was refused: " + pick +
                              " is in the autostart folder " + autostart;
  // The refusal names the item's title, the chosen path and the folder that contains it. The same
  // text is both the reason and the one message shown.
  EXPECT_EQ(dialog.Reason(), refusal);
  EXPECT_EQ(errors, std::vector<std::string>{refusal});
  EXPECT_FALSE(std::filesystem::exists(pick));
  // The refused run sent no request: the server saw only the first run's GET.
  EXPECT_EQ(Requests(server), std::vector<std::string>{"GET /f.bin"}) << "only the first run";
  // HOME is pointed away from the private home before it is destroyed, and the folders are
  // refreshed again.
  home.env.Set("HOME", "/nonexistent-after-test");
  RefreshFolders();
}

// A reply the client takes as success but that carries no file is no
// download: the dialog fails, and an old file at the target stays what it
// was rather than being offered as the download.
TEST_F(DownloadDlgTest, RepliesWithoutAFileAreNoDownload) {
  TScriptedServer server(
      Routes({{"GET /no-content", {"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"}},
              {"HEAD /no-content", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"}},
              {"GET /informational", {"HTTP/1.1 102 Processing\r\n\r\n"}}}));
  // 204 is a success code with no body, and 102 is informational. Each must fail with the status
  // in its reason.
  const struct {
    const char *path, *reason;
  } cases[] = {
      {"/no-content", "The server sent no file (HTTP status 204)"},
      {"/informational", "The server sent no file (HTTP status 102)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    errors.clear();
    // The old file is rewritten before each case, so every case checks that the target keeps its
    // previous content.
    dir.Write("old.bin", "an old file");
    TQVDownloadJob job;
    job.URL = URL(server, c.path);
    job.Target = dir.File("old.bin");
    EXPECT_EQ(dialog.Execute(job), mrAbort);
    EXPECT_EQ(dialog.Reason(), c.reason);
    EXPECT_EQ(errors, std::vector<std::string>{kQVUnableToConnect});
    EXPECT_EQ(dir.Read("old.bin"), "an old file");
  }
  // In a catalogue update the same reply fails the whole update.
  TQVDownloadJob list;
  list.ListMode = true;
  // A one-entry list with a trailing CRLF. Its failure aborts the update and creates no main.toc.
  list.URL = URL(server, "/no-content") + "\r\n";
  list.Target = dir.File("main.toc") + "\r\n";
  EXPECT_EQ(dialog.Execute(list), mrAbort);
  EXPECT_EQ(dialog.Reason(), "The server sent no file (HTTP status 204)");
  EXPECT_FALSE(std::filesystem::exists(dir.File("main.toc")));
}

// An FTP server that tells no size (no SIZE, no "(N bytes)"), for a
// download the catalogue gives no size either: the progress reads what
// arrived, never "out of -1".
TEST_F(DownloadDlgTest, AnFTPSizeNobodyKnowsReadsAsNone) {
  const std::string content(3000, 'f');
  std::atomic<bool> retrieving{false};
  // The data server waits in 20 ms steps, up to 250 of them (5 s), until the control side has seen
  // RETR, then sends the content.
  TScriptedServer data([&](TScriptPeer &peer) {
    for (int i = 0; i < 250 && !retrieving; ++i)
      peer.Hold(20);
    peer.Send(content);
  });
  TScriptedServer control([&](TScriptPeer &peer) {
    peer.Send("220 ready\r\n");
    std::string line;
    while (peer.ReadLine(line)) {
      // The verb is the text before the first space, or the whole line when there is none.
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "USER") {
        peer.Send("331 Password, please.\r\n");
      } else if (verb == "PASS") {
        peer.Send("230 Logged in.\r\n");
      } else if (verb == "TYPE") {
        peer.Send("200 Binary.\r\n");
      } else if (verb == "PASV") {
        // The passive-mode reply gives the data port as a high and a low byte: port 40000 is sent
        // as 156,64, since 156×256+64 = 40000.
        peer.Send("227 Entering Passive Mode (127,0,0,1," + std::to_string(data.Port() / 256) +
                  "," + std::to_string(data.Port() % 256) + ").\r\n");
      } else if (verb == "RETR") {
        // Releases the data server's wait loop.
        retrieving = true;
        peer.Send("150 Opening data connection.\r\n");
        // Sends "226 Transfer complete" only after the data connection was made, then another 100
        // ms later, so the data is read before the completion reply.
        for (int i = 0; i < 250 && data.Connections() == 0; ++i)
          peer.Hold(20);
        peer.Hold(100);
        peer.Send("226 Transfer complete.\r\n");
      } else if (verb == "QUIT") {
        peer.Send("221 Bye.\r\n");
        return;
      } else {
        // Every other command, SIZE included, is answered 502, so the server never tells the size.
        peer.Send("502 Not implemented.\r\n");
      }
    }
  });
  // Passive mode makes the client open the data connection itself, to the port given in the 227
  // reply.
  ftp.TimeOut = 5000;
  ftp.Passive = true;
  TQVDownloadJob job;
  // In FTP mode FTPHost names the server as host:port, and URL is the file's path on that server.
  job.FTPHost = "127.0.0.1:" + std::to_string(control.Port());
  job.URL = "f.bin";
  job.Target = dir.File("f.bin");
  EXPECT_EQ(dialog.Execute(job), mrOk) << dialog.Reason();
  EXPECT_EQ(dir.Read("f.bin"), content);
  ASSERT_GE(statuses.size(), 2u);
  // No status may contain "-1", whether the size is unknown or known.
  for (const std::string &status : statuses)
    EXPECT_EQ(status.find("-1"), std::string::npos) << status;
  // Mid-transfer the status shows only what arrived. After completion the received count is also
  // given as the size.
  EXPECT_EQ(statuses.back(), "3000 bytes out of 3000 transferred");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "3000 bytes transferred"), statuses.end());
}
