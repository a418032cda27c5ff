#include "osc/osc_status.h"

#include "settings/remote_page.h"

namespace vantrel::osc {

namespace {

void AddCount(std::string& line, std::string_view what, std::uint64_t count) {
  if (count == 0) return;
  if (!line.empty()) line += "，";
  line += what;
  line += ' ';
  line += std::to_string(count);
}

}  // namespace

std::string OscStatusLine(const OscInState& state) {
  const std::string port = std::to_string(state.port);
  switch (state.phase) {
    case OscInPhase::Off:
      return "OSC未开启。";
    case OscInPhase::Failed:
      return "无法打开OSC端口 " + port + "：" + PortFailureReason(state.failure) +
             "。时钟照常运行。";
    case OscInPhase::BadSources:
      return "OSC未开启：OSC来源“" + state.badEntry + "”无法识别，请改正后保存。";
    case OscInPhase::Open:
      break;
  }
  std::string text = "OSC已开启：UDP " +
                     (state.lan ? "0.0.0.0:" + port + "（所有网络接口）" : "127.0.0.1:" + port);
  const OscCounts& counts = state.counts;
  std::string ignored;
  AddCount(ignored, "非允许来源", counts.ignoredSenders);
  AddCount(ignored, "无效数据包", counts.badPackets);
  AddCount(ignored, "无效消息", counts.refused + counts.failed);
  AddCount(ignored, "过多丢弃", counts.dropped);
  if (!ignored.empty()) text += "\r\n已忽略：" + ignored;
  return text;
}

}  // namespace vantrel::osc
