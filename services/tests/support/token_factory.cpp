/*
 * Mints login tokens for tests and serves the matching public certificate. A TokenFactory
 * generates a 2048-bit RSA key and a self-signed certificate for it. Each token is header, claims
 * and signature, each base64url-encoded and joined by dots, with an RS256 signature over the first
 * two parts. good_claims builds claims that are current at the moment of the call. KeyServer
 * serves a fixed JSON document at /keys on a loopback port from its own thread, counts fetches and
 * sends a Cache-Control max-age chosen by the caller.
 */
#include "support/token_factory.hpp"

#include <chrono>
#include <stdexcept>

#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "common/base64.hpp"

namespace kavun::services::testing {
namespace {

std::string self_signed_certificate(EVP_PKEY* key) {
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // The certificate is valid from an hour ago to a day ahead, so small clock differences do not
  // make it not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("kavun-test"), -1, -1, 0);
  // Issuer equals subject, and the certificate is signed with its own key, which makes it
  // self-signed.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // The memory BIO's data is not null-terminated, so its length is passed explicitly. The string
  // copies the data before the BIO is freed.
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  X509_free(cert);
  return pem;
}

std::string sign(EVP_PKEY* key, const std::string& text) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::size_t length = 0;
  EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
  // The first call, with a null buffer, only reports the maximum signature length. The second
  // writes the signature and sets length to the actual size used for the resize.
  EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(text.data()),
                 text.size());
  std::string signature(length, '\0');
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(text.data()), text.size());
  EVP_MD_CTX_free(context);
  signature.resize(length);
  return signature;
}

}  // namespace

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

nlohmann::json good_claims(const std::string& uid) {
  const auto now = now_seconds();
  // auth_time and iat lie 10 s in the past and exp an hour ahead; at now = 1000, iat is 990 and
  // exp is 4600.
  return {{"iss", std::string("https://securetoken.google.com/") + kProject},
          {"aud", kProject},
          {"auth_time", now - 10},
          {"iat", now - 10},
          {"exp", now + 3600},
          {"sub", uid},
          {"user_id", uid}};
}

TokenFactory::TokenFactory(std::string kid) : kid_(std::move(kid)) {
  key_ = EVP_RSA_gen(2048);
  if (key_ == nullptr) throw std::runtime_error("RSA key generation failed");
  certificate_ = self_signed_certificate(key_);
}

TokenFactory::~TokenFactory() { EVP_PKEY_free(key_); }

std::string TokenFactory::certificate_pem() const { return certificate_; }

std::string TokenFactory::signed_token(const nlohmann::json& claims) const {
  return signed_token_with_kid(claims, kid_);
}

std::string TokenFactory::signed_token_with_kid(const nlohmann::json& claims,
                                                const std::string& kid) const {
  const nlohmann::json header = {{"alg", "RS256"}, {"kid", kid}, {"typ", "JWT"}};
  const std::string text =
      kavun::base64url_encode(header.dump()) + "." + kavun::base64url_encode(claims.dump());
  // The signature covers exactly the encoded header and claims joined by a dot.
  return text + "." + kavun::base64url_encode(sign(key_, text));
}

std::string TokenFactory::unsigned_token(const nlohmann::json& claims) {
  const nlohmann::json header = {{"alg", "none"}, {"typ", "JWT"}};
  // The empty third part after the trailing dot keeps the three-part shape while carrying no
  // signature.
  return kavun::base64url_encode(header.dump()) + "." + kavun::base64url_encode(claims.dump()) +
         ".";
}

KeyServer::KeyServer(const nlohmann::json& document, int max_age) {
  const std::string body = document.dump();
  // body and max_age are captured by value, so the route does not depend on the constructor's
  // arguments after it returns.
  server_.Get("/keys", [this, body, max_age](const httplib::Request&, httplib::Response& res) {
    ++fetches_;
    res.set_header("Cache-Control", "public, max-age=" + std::to_string(max_age) +
                                        ", must-revalidate, no-transform");
    res.set_content(body, "application/json; charset=UTF-8");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

KeyServer::~KeyServer() {
  // stop makes listen_after_bind return, so the join can finish.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string KeyServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/keys"; }

}  // namespace kavun::services::testing
