#include "osc/clock_events.h"

#include <array>
#include <cstdio>

#include "osc/event_targets.h"
#include "remote/state_json.h"

namespace vantrel::osc {

namespace {

// The events in the order they go out when several begin in one tick.
constexpr std::array<ClockEvent, 10> kOrder{{
    {EventKind::Start, EventRow::None},
    {EventKind::Warning, EventRow::Start},
    {EventKind::Danger, EventRow::Start},
    {EventKind::Blink, EventRow::Start},
    {EventKind::Warning, EventRow::End},
    {EventKind::Danger, EventRow::End},
    {EventKind::Blink, EventRow::End},
    {EventKind::End, EventRow::None},
    {EventKind::Overtime, EventRow::Start},
    {EventKind::Overtime, EventRow::End},
}};

constexpr std::uint32_t Bit(const ClockEvent& event) {
  return 1u << (static_cast<int>(event.kind) * 3 + static_cast<int>(event.row));
}

void AddRow(std::uint32_t& bits, EventRow row, const RowCue& cue) {
  switch (cue.phase) {
    case RowPhase::Warning:
      bits |= Bit({EventKind::Warning, row});
      break;
    case RowPhase::Danger:
      bits |= Bit({EventKind::Danger, row});
      break;
    case RowPhase::Overtime:
      bits |= Bit({EventKind::Overtime, row});
      break;
    case RowPhase::Normal:
      break;
  }
  if (cue.blinking) bits |= Bit({EventKind::Blink, row});
}

// What holds in an observation, as event bits.
std::uint32_t Holding(const EventObservation& seen) {
  std::uint32_t bits = 0;
  if (seen.started) bits |= Bit({EventKind::Start, EventRow::None});
  if (seen.ended) bits |= Bit({EventKind::End, EventRow::None});
  AddRow(bits, EventRow::Start, seen.cues.start);
  AddRow(bits, EventRow::End, seen.cues.end);
  return bits;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string_view EventKindName(EventKind kind) {
  switch (kind) {
    case EventKind::Start:
      return "start";
    case EventKind::Warning:
      return "warning";
    case EventKind::Danger:
      return "danger";
    case EventKind::Blink:
      return "blink";
    case EventKind::Overtime:
      return "overtime";
    case EventKind::End:
      return "end";
    case EventKind::StartMoved:
      return "start_moved";
  }
  return "";
}

std::string_view EventRowName(EventRow row) {
  switch (row) {
    case EventRow::Start:
      return "start";
    case EventRow::End:
      return "end";
    case EventRow::None:
      break;
  }
  return "";
}

std::vector<ClockEvent> EventDetector::Observe(const EventObservation& now) {
  std::vector<ClockEvent> events;
  const std::uint32_t holding = Holding(now);
  if (!seeded_) {
    seeded_ = true;
    fired_ = holding;
    last_ = now;
    return events;
  }
  const bool startMoved = now.start != last_.start;
  const bool newProgramme = startMoved || now.lengthSeconds != last_.lengthSeconds;
  const bool stepped = now.second < last_.second || now.second > last_.second + kMaxGapSeconds;
  if (startMoved) events.push_back({EventKind::StartMoved, EventRow::None});
  if (newProgramme) {
    fired_ = holding;
  } else if (stepped) {
    fired_ |= holding;
  } else {
    const std::uint32_t begun = holding & ~Holding(last_) & ~fired_;
    for (const ClockEvent& event : kOrder) {
      if (begun & Bit(event)) events.push_back(event);
    }
    fired_ |= holding;
  }
  last_ = now;
  return events;
}

EventFigures FiguresFor(const ClockEvent& event, const Schedule& schedule, DateTime now,
                        const ZoneConversions& zones, std::string name) {
  const DateTime start = ParseDateTime(schedule.startTime);
  const std::int64_t length = ProgrammeLengthSeconds(schedule);
  const DateTime end = zones.FromUnix(zones.ToUnix(start) + length);
  EventFigures figures;
  figures.event = event;
  figures.at = remote::IsoText(DateTimeToCivil(now));
  figures.start = remote::IsoText(DateTimeToCivil(start));
  figures.end = remote::IsoText(DateTimeToCivil(end));
  figures.length = length;
  figures.remaining = static_cast<std::int64_t>(SecondsBetween(end, now));
  figures.elapsed = static_cast<std::int64_t>(SecondsBetween(now, start));
  figures.name = std::move(name);
  return figures;
}

Message EventMessage(const EventFigures& figures) {
  const auto int32 = [](std::int64_t value) {
    constexpr std::int64_t kMax = INT32_MAX;
    return static_cast<std::int32_t>(value > kMax ? kMax : value < -kMax ? -kMax : value);
  };
  Message message;
  message.address = "/vantrel/event/" + std::string(EventKindName(figures.event.kind));
  message.arguments = {figures.at,
                       figures.start,
                       figures.end,
                       int32(figures.length),
                       int32(figures.remaining),
                       int32(figures.elapsed),
                       std::string(EventRowName(figures.event.row)),
                       figures.name};
  return message;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 0x0F];
    }
  }
  return encoded;
}

std::string FillTemplate(std::string_view pathAndQuery, const EventFigures& figures) {
  const auto value = [&figures](std::string_view name) -> std::optional<std::string> {
    if (name == "event") return std::string(EventKindName(figures.event.kind));
    if (name == "at") return figures.at;
    if (name == "start") return figures.start;
    if (name == "end") return figures.end;
    if (name == "length") return std::to_string(figures.length);
    if (name == "remaining") return std::to_string(figures.remaining);
    if (name == "elapsed") return std::to_string(figures.elapsed);
    if (name == "row") return std::string(EventRowName(figures.event.row));
    if (name == "name") return figures.name;
    return std::nullopt;
  };
  std::string filled;
  for (std::size_t i = 0; i < pathAndQuery.size(); ++i) {
    const char c = pathAndQuery[i];
    if (c == '{') {
      const std::size_t close = pathAndQuery.find('}', i + 1);
      if (close != std::string_view::npos) {
        if (const auto text = value(pathAndQuery.substr(i + 1, close - i - 1))) {
          filled += PercentEncode(*text);
          i = close;
          continue;
        }
      }
      filled += "%7B";
    } else if (c == '}') {
      filled += "%7D";
    } else {
      filled += c;
    }
  }
  return filled;
}

std::optional<TargetsProblem> EventTargetsProblem(std::string_view oscText,
                                                  std::string_view httpText) {
  const ParsedTargets<OscTarget> osc = ParseOscTargets(oscText);
  if (!osc.targets) {
    const bool tooMany = ParseOscTarget(osc.badEntry).has_value();
    return TargetsProblem{
        false, "事件OSC的目标“" + osc.badEntry + "”无法使用：" +
                   (tooMany ? "最多" + std::to_string(kMaxEventTargets) + "个目标。"
                            : std::string("请填写“主机:端口”，例如 127.0.0.1:9000，多个目标以空格分隔。")) +
                   "参数未保存。"};
  }
  const ParsedTargets<HttpTarget> http = ParseHttpTargets(httpText);
  if (!http.targets) {
    const bool tooMany = ParseHttpTarget(http.badEntry).has_value();
    return TargetsProblem{
        true, "事件HTTP的地址“" + http.badEntry + "”无法使用：" +
                  (tooMany ? "最多" + std::to_string(kMaxEventTargets) + "个地址。"
                           : std::string("请填写以 http:// 开头的地址，多个地址以空格分隔。")) +
                  "参数未保存。"};
  }
  return std::nullopt;
}

}  // namespace vantrel::osc
