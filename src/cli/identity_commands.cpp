// id ID --catalogue FILE and lookup ID --catalogue FILE.
#include <cjson/cJSON.h>

#include "cli/command_context.h"
#include "identity/catalogue.h"
#include "identity/id_programming.h"

namespace navk::cli {

namespace {

// An ID is "not in the catalogue" only when the catalogue could be read.
Outcome notFound(const Command& c, const InputFile& catalogue) {
  if (!catalogue.ok()) return failed(ExitCode::InvalidFile, inputProblemReason("catalogue", c.catalogue, catalogue));
  return failed(ExitCode::NotInCatalogue,
                "hardware ID " + std::to_string(c.id) + " is not in the catalogue " + c.catalogue);
}

}  // namespace

Outcome runId(CommandContext& ctx, const Command& c, Report& report) {
  report.addNumber("id", c.id);
  const IdResult r = programIdentity(ctx.session, ctx.view, std::to_string(c.id), c.catalogue);
  switch (r.outcome) {
    case IdOutcome::Refused:
      return failed(ExitCode::NeedsYes, "the ID programming was not confirmed");
    case IdOutcome::NotANumber:
    case IdOutcome::OutOfRange:
    case IdOutcome::NoCatalogue:
      return failed(ExitCode::Usage, ctx.dialogs.lastMessage());
    case IdOutcome::NotInCatalogue: {
      CatalogueInfo ignored;
      InputFile catalogue;
      lookupCatalogue(c.catalogue, c.id, ignored, &catalogue);
      return notFound(c, catalogue);
    }
    case IdOutcome::BadTk:
      return failed(ExitCode::InvalidFile, ctx.dialogs.lastMessage());
    case IdOutcome::Written:
      break;
  }
  report.addString("catalogue", ctx.view.catalogueLine());
  report.addBool("idVerified", r.idVerified);
  if (r.tkVerified) {
    report.addBool("tkVerified", *r.tkVerified);
  } else {
    cJSON_AddNullToObject(report.values(), "tkVerified");  // the catalogue gives no TK
  }
  if (r.succeeded()) return succeeded();
  if (r.stopped) {
    if (!r.idVerified) ctx.view.hardwareIdInDoubt();
    return interruptedDuring(ctx, r.idVerified ? "the ID programming stopped after the ID was verified: the TK may "
                                                 "be unwritten or unverified; program the ID again"
                                               : "the ID programming stopped before the ID was verified: the unit "
                                                 "may hold its hardware ID half-written; program the ID again");
  }
  if (!ctx.link.isOpen()) return deviceFailure(ctx, "");
  if (r.unanswered) return failed(ExitCode::NoAnswer, "a byte read back got no valid answer, or the adapter failed");
  return failed(ExitCode::VerificationFailed,
                r.idVerified ? "the TK read back differs from the one written"
                             : "the ID read back differs from the one written, or did not come");
}

Outcome runLookup(CommandContext&, const Command& c, Report& report) {
  CatalogueInfo info;
  InputFile catalogue;
  const int found = lookupCatalogue(c.catalogue, c.id, info, &catalogue);
  const std::string line = catalogueSummaryLine(found, info);
  report.addNumber("id", c.id);
  report.addBool("found", found == kCatalogueFound);
  report.addString("line", line);
  report.addText(line);
  if (found != kCatalogueFound) return notFound(c, catalogue);
  report.addString("type", info.type);
  report.addString("legend", info.legend);
  if (info.tk == kNoTk) {
    cJSON_AddNullToObject(report.values(), "tk");
  } else {
    report.addNumber("tk", info.tk);
  }
  report.addString("date", info.date);
  return succeeded();
}

}  // namespace navk::cli
