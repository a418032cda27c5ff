#include "remote/state_json.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/text_values.h"

namespace vantrel::remote {

namespace {

using Json = nlohmann::json;

std::string_view PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Before:
      return "before";
    case Phase::OnAir:
      return "on_air";
    case Phase::Ended:
      return "ended";
  }
  return "before";
}

// Texts from config.ini are GBK; outside ASCII they are not passed on as they
// stand. Figures are what matters, so a non-ASCII text is given as null.
Json AsciiOrNull(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return nullptr;
  }
  return std::string(text);
}

std::string Dump(const Json& json) {
  // Invalid UTF-8 (a caption that was not converted) becomes U+FFFD rather
  // than an exception.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

ScheduleFigures FiguresOf(const Schedule& schedule, DateTime now, const ZoneConversions& zones) {
  const DateTime start = ParseDateTime(schedule.startTime);
  const std::int64_t length = ProgrammeLengthSeconds(schedule);
  const DateTime end = zones.FromUnix(zones.ToUnix(start) + length);
  ScheduleFigures figures;
  const auto since = static_cast<std::int64_t>(SecondsBetween(now, start));
  figures.secondsToEnd = static_cast<std::int64_t>(SecondsBetween(end, now));
  if (!IsLater(now, start)) {
    figures.phase = Phase::Before;
    figures.secondsToStart = -since;
  } else {
    figures.secondsSinceStart = since;
    figures.phase = figures.secondsToEnd > 0 ? Phase::OnAir : Phase::Ended;
  }
  return figures;
}

std::string IsoText(const CivilTime& civil, std::optional<int> millis) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", civil.year, civil.month,
                civil.day, civil.hour, civil.minute, civil.second);
  std::string result = text;
  if (millis) {
    std::snprintf(text, sizeof text, ".%03d", *millis);
    result += text;
  }
  return result;
}

namespace {

std::string HexColour(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return text;
}

// A row's cue: its phase (the blink shown as such, but overtime and the
// colours of the end's last seconds win), its colour at full brightness, and
// whether it blinks (dimmed to a third in the second half of each second).
Json RowCueObject(const RowCue& cue) {
  const char* phase = "normal";
  switch (cue.phase) {
    case RowPhase::Overtime:
      phase = "overtime";
      break;
    case RowPhase::Danger:
      phase = cue.blinking ? "blink" : "danger";
      break;
    case RowPhase::Warning:
      phase = cue.blinking ? "blink" : "warning";
      break;
    case RowPhase::Normal:
      phase = cue.blinking ? "blink" : "normal";
      break;
  }
  return {{"phase", phase}, {"colour", HexColour(cue.bright)}, {"blink", cue.blinking}};
}

// A programme of the rundown: name, start and (for the one on air) end; null
// when there is none.
Json ProgrammeObject(const std::optional<ProgrammeFigures>& programme, bool withEnd) {
  if (!programme) return nullptr;
  Json object = {{"name", programme->name}, {"start", programme->start}};
  if (withEnd) object["end"] = programme->end;
  object["item"] = programme->item;
  return object;
}

Json StateObject(const ClockSnapshot& snapshot, const LocalStamp& now,
                 const ZoneConversions& zones) {
  DateTime nowValue = 0;
  CivilToDateTime(now.local, nowValue);
  const ScheduleFigures figures = FiguresOf(snapshot.schedule, nowValue, zones);
  const DateTime start = ParseDateTime(snapshot.schedule.startTime);

  Json state;
  state["readouts"] = {
      {"beijing", snapshot.beijingReadout},
      {"start_caption", snapshot.startCaption},
      {"start", snapshot.startReadout},
      {"end", snapshot.endReadout},
  };
  state["local_time"] = IsoText(now.local, now.millis);
  state["unix_ms"] = now.unixMs;
  state["start"] = IsoText(DateTimeToCivil(start));
  state["start_setting"] = AsciiOrNull(snapshot.schedule.startTime);
  state["programme_minutes"] = TextToInt(snapshot.schedule.programmeMinutes);
  state["phase"] = PhaseName(figures.phase);
  if (figures.phase == Phase::Before) {
    state["seconds_to_start"] = figures.secondsToStart;
    state["seconds_since_start"] = nullptr;
  } else {
    state["seconds_to_start"] = nullptr;
    state["seconds_since_start"] = figures.secondsSinceStart;
  }
  state["seconds_to_end"] = figures.secondsToEnd;
  state["auto_reset"] = {
      {"on", IsFlagOn(snapshot.schedule.autoReset)},
      {"wait", TextToInt(snapshot.schedule.resetWaitSeconds)},
  };
  state["clock_shown"] = snapshot.clockShown;
  if (snapshot.ntp) {
    const double age = static_cast<double>(now.unixMs - snapshot.ntp->measuredUnixMs) / 1000.0;
    state["ntp"] = {
        {"offset_ms", std::round(snapshot.ntp->offsetMs * 1000.0) / 1000.0},
        {"round_trip_ms", std::round(snapshot.ntp->roundTripMs * 1000.0) / 1000.0},
        {"age_s", std::round(age * 10.0) / 10.0},
    };
  } else {
    state["ntp"] = nullptr;
  }
  state["cues"] = {{"start", RowCueObject(snapshot.cues.start)},
                   {"end", RowCueObject(snapshot.cues.end)}};
  state["cue_settings"] = {{"warning_seconds", snapshot.cueSettings.warningSeconds},
                           {"danger_seconds", snapshot.cueSettings.dangerSeconds},
                           {"blink_seconds", snapshot.cueSettings.blinkSeconds},
                           {"overtime", snapshot.cueSettings.overtime}};
  if (snapshot.lamp) {
    state["lamp"] = {{"colour", snapshot.lamp->colour}, {"offset_ms", nullptr}};
    if (snapshot.lamp->offsetMs) {
      state["lamp"]["offset_ms"] = std::round(*snapshot.lamp->offsetMs * 1000.0) / 1000.0;
    }
  } else {
    state["lamp"] = nullptr;
  }
  state["clock_steps"] = snapshot.clockSteps;
  state["programme"] = ProgrammeObject(snapshot.programme, true);
  state["next"] = ProgrammeObject(snapshot.next, false);
  return state;
}

}  // namespace

std::string StateJson(const ClockSnapshot& snapshot, const LocalStamp& now,
                      const ZoneConversions& zones) {
  return Dump(StateObject(snapshot, now, zones));
}

std::string FeedStateJson(const ClockSnapshot& snapshot, const LocalStamp& now,
                          const ZoneConversions& zones) {
  Json message = {{"type", "state"}};
  message.update(StateObject(snapshot, now, zones));
  return Dump(message);
}

namespace {

// The blink's dim half is no news: what the feed reports of a cue holds for the whole second.
bool SameCue(const RowCue& a, const RowCue& b) {
  return a.phase == b.phase && a.blinking == b.blinking && a.bright == b.bright && a.text == b.text;
}

}  // namespace

bool SameShown(const ClockSnapshot& a, const ClockSnapshot& b) {
  return a.beijingReadout == b.beijingReadout && a.startCaption == b.startCaption &&
         a.startReadout == b.startReadout && a.endReadout == b.endReadout &&
         a.schedule.startTime == b.schedule.startTime &&
         a.schedule.programmeMinutes == b.schedule.programmeMinutes &&
         a.schedule.autoReset == b.schedule.autoReset &&
         a.schedule.resetWaitSeconds == b.schedule.resetWaitSeconds &&
         a.schedule.lengthSeconds == b.schedule.lengthSeconds &&
         a.clockShown == b.clockShown && a.ntp.has_value() == b.ntp.has_value() &&
         (!a.ntp || a.ntp->measuredUnixMs == b.ntp->measuredUnixMs) &&
         SameCue(a.cues.start, b.cues.start) && SameCue(a.cues.end, b.cues.end) &&
         a.cueSettings == b.cueSettings && a.lamp.has_value() == b.lamp.has_value() &&
         (!a.lamp || (a.lamp->colour == b.lamp->colour && a.lamp->offsetMs == b.lamp->offsetMs)) &&
         a.clockSteps == b.clockSteps && a.rundown == b.rundown && a.programme == b.programme &&
         a.next == b.next;
}

void SetProgramme(ClockSnapshot& snapshot, const ClockSnapshot* previous,
                  const rundown::Rundown* rundown, const rundown::Target& target,
                  std::int64_t nowUnix, const ZoneConversions& zones) {
  std::shared_ptr<const rundown::Rundown> shared;
  if (rundown && previous && previous->rundown && *previous->rundown == *rundown) {
    shared = previous->rundown;
  } else if (rundown) {
    shared = std::make_shared<const rundown::Rundown>(*rundown);
  }
  SetProgramme(snapshot, std::move(shared), target, nowUnix, zones);
}

void SetProgramme(ClockSnapshot& snapshot, std::shared_ptr<const rundown::Rundown> shared,
                  const rundown::Target& target, std::int64_t nowUnix,
                  const ZoneConversions& zones) {
  snapshot.rundown = std::move(shared);
  snapshot.programme.reset();
  snapshot.next.reset();
  const rundown::Rundown* rundown = snapshot.rundown.get();
  if (!rundown) return;
  const auto figures = [&](const rundown::Occurrence& run) -> std::optional<ProgrammeFigures> {
    if (run.item >= rundown->items.size()) return std::nullopt;
    const auto local = [&](std::int64_t unix) {
      return IsoText(DateTimeToCivil(zones.FromUnix(unix)));
    };
    return ProgrammeFigures{run.item, rundown->items[run.item].name, local(run.startUnix),
                            local(run.endUnix)};
  };
  if (!target.shown) return;
  const rundown::Occurrence& shown = *target.shown;
  // By the time itself: the target may have been worked out a moment before
  // the shown run started.
  if (shown.startUnix > nowUnix) {
    snapshot.next = figures(shown);
  } else {
    if (nowUnix < shown.endUnix) snapshot.programme = figures(shown);
    if (target.next) snapshot.next = figures(*target.next);
  }
  // The next programme's end is not reported.
  if (snapshot.next) snapshot.next->end.clear();
}

namespace {

Json RundownObject(const rundown::Rundown& rundown, const ClockSnapshot* indexes) {
  Json items = Json::array();
  int line = 2;
  for (const rundown::Item& item : rundown.items) {
    items.push_back({{"start", rundown::StartText(item)},
                     {"length", rundown::LengthText(item)},
                     {"name", item.name},
                     {"days", rundown::DaysText(item.days)},
                     {"line", line++}});
  }
  Json object = {{"items", std::move(items)}, {"on_air", nullptr}, {"next", nullptr}};
  if (indexes && indexes->programme) object["on_air"] = indexes->programme->item;
  if (indexes && indexes->next) object["next"] = indexes->next->item;
  return object;
}

}  // namespace

std::string RundownJson(const ClockSnapshot& snapshot) {
  if (!snapshot.rundown) return Dump(RundownObject(rundown::Rundown{}, nullptr));
  return Dump(RundownObject(*snapshot.rundown, &snapshot));
}

std::string RundownJson(const rundown::Rundown& rundown, const ClockSnapshot* snapshot) {
  const bool same = snapshot && snapshot->rundown && *snapshot->rundown == rundown;
  return Dump(RundownObject(rundown, same ? snapshot : nullptr));
}

std::string LineErrorJson(int status, std::string_view message, int line,
                          std::string_view reason) {
  Json error;
  error["status"] = status;
  error["error"] = std::string(message);
  error["line"] = line;
  error["reason"] = std::string(reason);
  return Dump(error);
}

std::optional<std::string> ProbeReply(std::string_view message, double receivedMs, double sentMs,
                                      std::uint64_t clockSteps, std::string& error) {
  const Json probe = Json::parse(message, nullptr, false);
  if (probe.is_discarded() || !probe.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  const auto type = probe.find("type");
  if (type == probe.end() || *type != "probe") {
    error = "unknown message type";
    return std::nullopt;
  }
  const auto clientSend = probe.find("client_send");
  if (clientSend == probe.end() || !clientSend->is_number()) {
    error = "client_send: not a number";
    return std::nullopt;
  }
  Json reply = {{"type", "probe"},
                {"client_send", *clientSend},
                {"server_receive", receivedMs},
                {"server_send", sentMs},
                {"clock_steps", clockSteps}};
  return Dump(reply);
}

std::string FeedErrorJson(std::string_view message) {
  return Dump(Json{{"type", "error"}, {"error", std::string(message)}});
}

std::string ErrorJson(int status, std::string_view message) {
  Json error;
  error["status"] = status;
  error["error"] = std::string(message);
  return Dump(error);
}

}  // namespace vantrel::remote
