// A certificate authority made at test time, and a server certificate for
// one host name signed by it. The keys live only in the folder the test
// gives and are never committed.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/stand-in/server.h"

namespace brusk::stand_in {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// A P-256 key, or null when generation fails.
KeyPtr new_key() { return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free); }

// Builds an extension from an OpenSSL config string, with issuer and subject set in the context;
// "hash" and "keyid" need them to find key identifiers. Returns false when the string yields no
// extension.
bool add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  return true;
}

// With issuer null the certificate is self-signed: its issuer name is its own subject, key signs
// it, and it gets CA extensions. Otherwise it is a server leaf for common_name signed by
// issuer_key.
CertPtr new_cert(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  CertPtr cert(X509_new(), X509_free);
  // The version value 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from one hour ago until 30 days (86400 * 30 seconds) from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 30);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert.get();
  if (!issuer) {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // The host also goes into subjectAltName, which TLS clients match host names against.
    add_ext(cert.get(), signer, NID_subject_alt_name, ("DNS:" + common_name).c_str());
    // keyid copies the CA's subject key identifier, which the CA got from "hash".
    add_ext(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256());
  return cert;
}

bool write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Writes the certificate when one is given, otherwise the private key unencrypted. An existing
  // file is overwritten.
  bool ok = cert ? PEM_write_X509(f, cert) == 1 : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(f);
  return ok;
}

}  // namespace

bool make_test_authority(const std::string& folder, const std::string& host) {
  KeyPtr ca_key = new_key();
  KeyPtr server_key = new_key();
  if (!ca_key || !server_key) return false;
  CertPtr ca = new_cert(ca_key.get(), "Stand-in Test Authority", nullptr, nullptr, 1);
  CertPtr server = new_cert(server_key.get(), host, ca.get(), ca_key.get(), 2);
  // Short-circuits, so after the first failed write the remaining files are not written.
  return write_pem(folder + "/ca.pem", ca.get(), nullptr) && write_pem(folder + "/server.pem", server.get(), nullptr) &&
         write_pem(folder + "/server.key", nullptr, server_key.get());
}

}  // namespace brusk::stand_in
