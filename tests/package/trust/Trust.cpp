// trust.exe: Windows' own check of an Authenticode signature, for the package tests under Wine.
//
//   trust root FILE     add the certificate in FILE (DER) to the computer's trusted root
//                       authorities; exit 1 when the store refused it
//   trust verify FILE   check FILE's signature with WinVerifyTrust, as Windows checks a program or
//                       a package before it runs or installs it, and print "result 0xXXXXXXXX",
//                       then, where a signer was found, "chain 0xXXXXXXXX" (the error status of
//                       its certificate chain, 0 when the chain ends at a trusted root) and
//                       "signer NAME"; exit 0
#include <windows.h>

#include <softpub.h>
#include <stdio.h>
#include <string.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

namespace {

int AddRoot(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    printf("cannot open %s: error %lu\n", path, GetLastError());
    return 1;
  }
  std::vector<BYTE> der(GetFileSize(file, nullptr));
  DWORD read = 0;
  BOOL ok = ReadFile(file, der.data(), static_cast<DWORD>(der.size()), &read, nullptr);
  CloseHandle(file);
  HCERTSTORE store = ok ? CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root")
                        : nullptr;
  if (!store) {
    printf("cannot open the root store: error %lu\n", GetLastError());
    return 1;
  }
  ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), read,
                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  if (!ok) printf("the root store refused %s: error %lu\n", path, GetLastError());
  CertCloseStore(store, 0);
  return ok ? 0 : 1;
}

int Verify(const char* path) {
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = wide;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  // The state is kept until the close below, so that the signer can be read from it.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
  LONG result = WinVerifyTrust(noWindow, &action, &data);
  printf("result 0x%08lX\n", static_cast<unsigned long>(result));

  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
  CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  if (signer && signer->pChainContext)
    printf("chain 0x%08lX\n", signer->pChainContext->TrustStatus.dwErrorStatus);
  CRYPT_PROVIDER_CERT* cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
  if (cert && cert->pCert) {
    char name[256];
    CertGetNameStringA(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, sizeof name);
    printf("signer %s\n", name);
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(noWindow, &action, &data);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "root") == 0) return AddRoot(argv[2]);
  if (argc == 3 && strcmp(argv[1], "verify") == 0) return Verify(argv[2]);
  printf("usage: trust root FILE | trust verify FILE\n");
  return 2;
}
