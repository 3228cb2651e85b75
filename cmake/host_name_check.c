// Whether the web engine reads a host name that has xn-- labels: exit code 0
// when it does, 1 when it refuses the name, 2 when the check cannot be made.
// Built and run by the configure step (service_origin.cmake).
//
// The engine's URL parser hands such a name to ICU's UTS #46 processing with
// these options (WebKitGTK links the system's ICU, as this check does) and
// lets pass the errors below, which concern the form of labels as DNS sees
// them: empty, too long, hyphens. Any other error leaves the engine with an
// address that it cannot show: a label that does not decode (xn--zz), one
// that decodes to no valid label (xn--a; xn--dca, a capital É), joiners out
// of context, a name that mixes directions against the bidi rule.
#include <stdio.h>
#include <unicode/uidna.h>
#include <unicode/utypes.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s HOST-NAME\n", argv[0]);
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                    UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                &status);
  if (U_FAILURE(status)) {
    fprintf(stderr, "ICU's IDNA processing is not available: %s\n", u_errorName(status));
    return 2;
  }
  const uint32_t tolerated = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                             UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  char ascii[1024];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t length = uidna_nameToASCII_UTF8(idna, argv[1], -1, ascii, (int32_t)sizeof ascii, &info, &status);
  uidna_close(idna);
  return U_SUCCESS(status) && length > 0 && (info.errors & ~tolerated) == 0 ? 0 : 1;
}
