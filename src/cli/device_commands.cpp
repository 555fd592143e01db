// ports, connect, disconnect, read, version, info, recalibrate.
#include <cjson/cJSON.h>

#include "cli/command_context.h"
#include "cli/value_output.h"
#include "identity/catalogue.h"
#include "identity/id_programming.h"
#include "link/port_search.h"

namespace navk::cli {

Outcome deviceFailure(const CommandContext& ctx, const std::string& what) {
  if (!ctx.link.isOpen()) {
    return failed(ExitCode::NoAdapter, "cannot open the adapter with port ID " + portIdText(ctx.link.comPort()));
  }
  return failed(ExitCode::NoAnswer, what);
}

std::string answerText(const AnswerOutcome& answer) {
  switch (answer.status) {
    case ReplyStatus::Valid: return "valid answer";
    case ReplyStatus::ChecksumWrong: return "wrong checksum";
    case ReplyStatus::AdapterError: return "the adapter failed";
    case ReplyStatus::Short: break;
  }
  if (answer.received <= 0) return "no answer";
  return "short answer, " + std::to_string(answer.received) + " of " + std::to_string(answer.expected) + " bytes";
}

namespace {

// Why a connect failed, as the window's (1) and (2) tell it apart.
std::string connectFailure(const ConnectResult& r) {
  switch (r.status) {
    case ConnectStatus::AdapterFailed: return "the adapter failed while connecting";
    case ConnectStatus::ChecksumWrong: return "the device answered the connect request with a wrong checksum";
    case ConnectStatus::NoReply:
      if (r.received > 0) {
        return "the device's answer to the connect request was short: " + std::to_string(r.received) + " of " +
               std::to_string(kIdentityReplyLength) + " bytes";
      }
      break;
    case ConnectStatus::NoAdapter:
    case ConnectStatus::Connected:
      break;
  }
  return "the device did not answer the connect request";
}

std::string withAnswer(const std::string& what, const CommandContext& ctx) {
  return what + " (" + answerText(ctx.ops.lastAnswer()) + ")";
}

}  // namespace

Outcome runPorts(CommandContext& ctx, const Command&, Report& report) {
  const std::vector<PortEntry> ports = searchPorts(ctx.link, ctx.console);
  cJSON* list = cJSON_AddArrayToObject(report.values(), "ports");
  for (const PortEntry& p : ports) cJSON_AddItemToArray(list, cJSON_CreateNumber(p.portId));
  if (ports.empty()) return failed(ExitCode::NoAdapter, "no adapter found");
  // As in the window, a search selects the first adapter, unless --port
  // named one.
  if (!ctx.options.port) {
    choosePort(ctx.link, portIdText(ports.front().portId));
    ctx.portChosen = true;
  }
  report.addNumber("selected", ctx.link.comPort());
  return succeeded();
}

Outcome connectAndCheck(CommandContext& ctx, const std::string& catalogue, Report& report) {
  // The window looks the hardware ID up in extended mode; here when a
  // catalogue is named.
  const bool lookup = !catalogue.empty();
  ctx.session.flags.extendedMode = lookup;
  if (lookup) {
    ctx.ops.setConnectLookup([&ctx, &catalogue](unsigned hardwareId) {
      ctx.view.showCatalogueLine(connectCatalogueLine(catalogue, hardwareId, ctx.console));
    });
  }
  const ConnectResult connected = ctx.ops.connect();
  ctx.ops.setConnectLookup(nullptr);
  ctx.session.flags.extendedMode = false;

  if (connected.status != ConnectStatus::Connected) return deviceFailure(ctx, connectFailure(connected));
  if (ctx.view.identity()) putIdentity(report.values(), *ctx.view.identity());
  if (lookup) {
    report.addString("catalogue", ctx.view.catalogueLine());
    report.addBool("catalogueFound", ctx.view.catalogueLine() != idNotFoundText());
  }
  if (!ctx.session.read.readSucceeded) {
    // The version query after it answered in the meantime: say what read-all got.
    return deviceFailure(ctx, "no valid read-all reply after connecting (" +
                                  answerText(ctx.ops.lastReadAllAnswer()) + ")");
  }
  if (ctx.view.events().versionReset) return deviceFailure(ctx, withAnswer("no valid answer to the version query", ctx));
  return succeeded();
}

Outcome runConnect(CommandContext& ctx, const Command& c, Report& report) {
  return connectAndCheck(ctx, c.catalogue, report);
}

Outcome runDisconnect(CommandContext& ctx, const Command&, Report&) {
  if (!ctx.ops.disconnect()) return deviceFailure(ctx, "the device was not restarted");
  return succeeded();
}

Outcome runRead(CommandContext& ctx, const Command&, Report& report) {
  if (!ctx.ops.readAll()) return deviceFailure(ctx, withAnswer("no valid read-all reply after 3 attempts", ctx));
  const ReadAllReply& reply = ctx.ops.lastReply();
  putIdentity(report.values(), reply.identity);
  putLiveValues(report.values(), reply.live);
  putParameters(report.values(), ctx.session.block);
  for (const std::string& line : liveValueLines(reply.live)) report.addText(line);
  report.addText("HWID=" + ctx.view.hardwareIdText());
  for (const std::string& line : parameterLines(ctx.session.block)) report.addText(line);
  return succeeded();
}

Outcome runVersion(CommandContext& ctx, const Command&, Report& report) {
  const std::optional<Identity> identity = ctx.ops.versionQuery();
  if (!identity) return deviceFailure(ctx, withAnswer("no valid answer to the version query", ctx));
  putIdentity(report.values(), *identity);
  return succeeded();
}

Outcome runInfo(CommandContext& ctx, const Command&, Report& report) {
  // The window's Info button is reached only after a connect, which opened
  // the adapter; the query itself opens nothing.
  ctx.link.EnsureAdapterOpen();
  if (!ctx.link.isOpen()) return deviceFailure(ctx, "");
  const std::optional<std::uint8_t> update = ctx.ops.infoQuery();
  if (!update) return failed(ExitCode::NoAnswer, withAnswer("no valid answer to the info query", ctx));
  report.addNumber("update", *update);
  return succeeded();
}

Outcome runRecalibrate(CommandContext& ctx, const Command&, Report& report) {
  if (!ctx.ops.recalibrate()) {
    if (!ctx.link.isOpen()) return deviceFailure(ctx, "");
    return failed(ExitCode::NoAnswer, withAnswer("no valid answer after recalibrating", ctx));
  }
  putLiveValues(report.values(), ctx.ops.lastReply().live);
  putParameters(report.values(), ctx.session.block);
  for (const std::string& line : liveValueLines(ctx.ops.lastReply().live)) report.addText(line);
  return succeeded();
}

}  // namespace navk::cli
