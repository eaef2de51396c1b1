#pragma once
// Real peers for the updater's tests: a certificate authority and an HTTPS server on loopback,
// minisign key pairs and signatures made by the minisign program, and tar.gz packages written
// entry by entry (so a test can also write entries that a tar program would refuse).
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include "config/app_config.hpp"
#include "tests/support/scratch_dir.hpp"
#include "updates/updater.hpp"

namespace kavun::updates::testing {

namespace fs = std::filesystem;
using kavun::testing::read_file;
using kavun::testing::ScratchDir;

inline std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command line built from the test's own temporary paths; answers its exit status.
inline int shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string base64_of(const std::string& bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

// A certificate authority and a server certificate for 127.0.0.1, made with openssl.
class TestPki {
 public:
  TestPki() {
    const auto& dir = folder_.path();
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const int made =
        shell("openssl req -x509" + ec + "-keyout " + quoted(dir / "ca.key") + " -out " +
              quoted(ca()) + " -days 2 -subj '/CN=Kavun Updates Test CA'" +
              " -addext basicConstraints=critical,CA:TRUE" +
              " -addext keyUsage=critical,keyCertSign,cRLSign") +
        shell("openssl req" + ec + "-keyout " + quoted(key()) + " -out " +
              quoted(dir / "server.csr") + " -subj /CN=127.0.0.1") +
        shell(
            "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nextendedKeyUsage=serverAuth\\n'"
            " > " +
            quoted(dir / "ext.cnf")) +
        shell("openssl x509 -req -in " + quoted(dir / "server.csr") + " -CA " + quoted(ca()) +
              " -CAkey " + quoted(dir / "ca.key") + " -CAcreateserial -days 2 -out " +
              quoted(certificate()) + " -extfile " + quoted(dir / "ext.cnf"));
    EXPECT_EQ(made, 0) << "openssl could not make the test certificates";
  }
  fs::path ca() const { return folder_.path() / "ca.pem"; }
  fs::path certificate() const { return folder_.path() / "server.pem"; }
  fs::path key() const { return folder_.path() / "server.key"; }

 private:
  ScratchDir folder_;
};

// One set of certificates per test program: making them is the slow part.
inline const TestPki& test_pki() {
  static const TestPki pki;
  return pki;
}

// An HTTPS (or plain HTTP) server on 127.0.0.1 answering fixed replies by path.
class LocalServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::string location;  // a "Location" header, for redirects
  };

  // HTTPS with the test CA's server certificate.
  LocalServer()
      : server_(std::make_unique<httplib::SSLServer>(test_pki().certificate().c_str(),
                                                     test_pki().key().c_str())),
        scheme_("https") {
    start();
  }
  // Plain HTTP.
  struct Plain {};
  explicit LocalServer(Plain) : server_(std::make_unique<httplib::Server>()), scheme_("http") {
    start();
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;
  ~LocalServer() {
    server_->stop();
    thread_.join();
  }

  void serve(const std::string& path, Reply reply) {
    const std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  std::string url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The "Accept" header of every request for `path`, in order.
  std::vector<std::string> accepts(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto found = accepts_.find(path);
    return found == accepts_.end() ? std::vector<std::string>{} : found->second;
  }
  std::size_t request_count() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void start() {
    server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(mutex_);
      ++requests_;
      accepts_[request.path].push_back(request.get_header_value("Accept"));
      const auto found = replies_.find(request.path);
      if (found == replies_.end()) {
        response.status = 404;
        return;
      }
      response.status = found->second.status;
      if (!found->second.location.empty()) {
        response.set_header("Location", found->second.location);
      }
      if (!found->second.body.empty()) {
        response.set_content(found->second.body, found->second.content_type.c_str());
      }
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server whose accept loop has started.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, std::vector<std::string>> accepts_;
  std::size_t requests_ = 0;
};

// A minisign key pair made by `minisign -G -W` (no password) in its own folder.
class MinisignKey {
 public:
  MinisignKey() {
    const int made =
        shell("minisign -G -W -f -p " + quoted(public_file()) + " -s " + quoted(secret_file()));
    EXPECT_EQ(made, 0) << "minisign could not make a key pair";
  }
  fs::path public_file() const { return folder_.path() / "test.pub"; }
  fs::path secret_file() const { return folder_.path() / "test.key"; }
  // The configured form: Base64 of the whole public-key file.
  std::string public_base64() const { return base64_of(read_file(public_file())); }

  // The manifest form of a signature of `file`: Base64 of the signature file. The trusted
  // comment names what the package is, as the release script writes it.
  std::string sign(const fs::path& file, bool legacy = false,
                   const std::string& trusted_comment = "kavun test package") const {
    const auto signature = folder_.path() / (file.filename().string() + ".minisig");
    const int made =
        shell("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(secret_file()) +
              " -m " + quoted(file) + " -x " + quoted(signature) + " -t '" + trusted_comment + "'");
    EXPECT_EQ(made, 0) << "minisign could not sign " << file;
    return base64_of(read_file(signature));
  }

 private:
  ScratchDir folder_;
};

// One entry of a test package.
struct Entry {
  std::string path;
  std::string content;       // for files
  unsigned type = AE_IFREG;  // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFIFO
  std::string link;          // symlink target
  std::string hardlink;      // hard link target (type ignored when set)
  unsigned mode = 0644;
};

inline void write_tar_gz(const fs::path& file, const std::vector<Entry>& entries) {
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                 &archive_write_free);
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  ASSERT_EQ(archive_write_open_filename(writer.get(), file.c_str()), ARCHIVE_OK);
  for (const auto& item : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        &archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    archive_entry_set_filetype(entry.get(), item.type);
    archive_entry_set_perm(entry.get(), item.type == AE_IFDIR ? 0755 : item.mode);
    if (!item.hardlink.empty()) archive_entry_set_hardlink(entry.get(), item.hardlink.c_str());
    if (item.type == AE_IFLNK) archive_entry_set_symlink(entry.get(), item.link.c_str());
    const bool has_data = item.type == AE_IFREG && item.hardlink.empty();
    archive_entry_set_size(entry.get(),
                           has_data ? static_cast<la_int64_t>(item.content.size()) : 0);
    ASSERT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK);
    if (has_data && !item.content.empty()) {
      archive_write_data(writer.get(), item.content.data(), item.content.size());
    }
  }
  ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
}

// The small program that stands in for the application: it writes its version and arguments
// to the file named by its first argument.
inline std::string test_program(const std::string& version) {
  return "#!/bin/sh\n"
         "out=\"$1\"; shift\n"
         "{ echo 'version " +
         version +
         "'; for a in \"$@\"; do echo \"arg:$a\"; done; } "
         "> \"$out.partial\" && mv \"$out.partial\" \"$out\"\n";
}

// Updater settings for a local endpoint signed by `key`.
inline config::UpdaterSettings settings_for(const std::string& endpoint, const MinisignKey& key) {
  return config::UpdaterSettings{.endpoints = {endpoint},
                                 .public_key = key.public_base64(),
                                 .allow_insecure_transport = false};
}

// The Linux platform of the table, trusting the test CA.
inline UpdaterOptions test_options() {
  return UpdaterOptions{.platform = platform_table().front(), .ca_file = test_pki().ca()};
}

}  // namespace kavun::updates::testing
