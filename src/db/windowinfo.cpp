/*
 * Moves window and audio-state records between their structs and database rows. Readers look
 * values up by column name, but binders fill placeholders by position, so a column list and its
 * bind chain must change together. Live and saved scene windows share one reader and one binder
 * through templates. Each window rectangle is cut to the int range as it is loaded, one axis at a
 * time.
 */
#include "db/windowinfo.h"

#include "db/dboperation.h"
#include "db/sceneinfo.h"

#include <QtGlobal>

#include <cstring>

void AudioStateInfo::clearSource()
{
    // The protocol keeps its value too, as do wall_id and scene_id.
    win_id = -1;
    status = 0;
    source_type = 0;
    b_server = 0;
    std::memset(source_id, 0, sizeof source_id);
    std::memset(source_url, 0, sizeof source_url);
    std::memset(server_ip, 0, sizeof server_ip);
}

bool windowSpanFits(std::int64_t start, std::int64_t size)
{
    // The parameters are 64-bit, so int32 arguments are widened before the sums and cannot wrap.
    // Start 2147483000 with size 1000 ends at 2147484000, above 2147483647, and does not fit. The
    // last test matters for an empty span at INT32_MIN, whose inclusive end, start + size - 1,
    // would fall one below the range.
    return size >= 0 && start + size <= INT32_MAX && start + size - 1 >= INT32_MIN;
}

bool clampWindowSpan(std::int32_t &start, std::int32_t &size)
{
    if (windowSpanFits(start, size))
        return false;
    // Comes first because a negative size at the lowest int becomes the empty span that the next
    // step has to move.
    if (size < 0)
        size = 0;
    // After the step the inclusive end is exactly INT32_MIN, which fits.
    if (size == 0 && start == INT32_MIN)
        ++start;
    // With size at most INT32_MAX, this can hold only for a positive start, so the subtraction
    // cannot overflow. Start 2147483000 with size 1000 is shortened to 647.
    if (std::int64_t(start) + size > INT32_MAX)
        size = INT32_MAX - start;
    return true;
}

namespace SQLiteDB {

// These eighteen names stand in the order bindWindowFields binds them; a column added in one place
// only would shift the later values into the wrong columns.
const char *const kWindowColumns = "id, wall_id, user_id, left, top, width, height, input_id, level, source_id, source_type, "
                                   "media_url, sub_media_url, stream_type, has_audio, protocol, b_server, server_ip";

std::string windowColumns(bool withIp)
{
    // With ip at the end, the shared columns keep positions 1 to 18 and ip takes the nineteenth.
    return withIp ? std::string(kWindowColumns) + ", ip" : std::string(kWindowColumns);
}

namespace {

// Live and saved windows name their fields alike.
template <class Window>
void readWindowFields(const Statement &row, Window &out)
{
    // The ip of a live window is not read here, and the text fields are not cleared first, so the
    // record should arrive zeroed.
    out.id = row.intValue("id");
    out.wall_id = row.intValue("wall_id");
    out.user_id = row.intValue("user_id");
    out.left = row.intValue("left");
    out.top = row.intValue("top");
    out.width = row.intValue("width");
    out.height = row.intValue("height");
    // A row written by another PC or a fetched file may hold a rectangle no view can
    // build; it is cut to one that fits, for this load only.
    const std::int32_t left = out.left, top = out.top, width = out.width, height = out.height;
    // Kept in its own variable so that both axes are clamped. Written as clampedX ||
    // clampWindowSpan(...), the test below would skip the vertical axis whenever the horizontal
    // one had changed.
    const bool clampedX = clampWindowSpan(out.left, out.width);
    if (clampWindowSpan(out.top, out.height) || clampedX)
        qWarning("window %d of wall %d: stored rectangle %d,%d %dx%d leaves the int range, clamped to %d,%d %dx%d",
                 out.id, out.wall_id, left, top, width, height, out.left, out.top, out.width, out.height);
    out.input_id = row.intValue("input_id");
    out.level = row.intValue("level");
    row.textValue("source_id", out.source_id, sizeof out.source_id);
    out.source_type = row.intValue("source_type");
    row.textValue("media_url", out.media_url, sizeof out.media_url);
    row.textValue("sub_media_url", out.sub_media_url, sizeof out.sub_media_url);
    out.stream_type = row.intValue("stream_type");
    out.has_audio = row.intValue("has_audio");
    out.protocol = row.intValue("protocol");
    out.b_server = row.intValue("b_server");
    row.textValue("server_ip", out.server_ip, sizeof out.server_ip);
}

// Returns the statement so that a caller can go on binding its own values after the shared ones,
// such as the ip of a matrix window.
template <class Window>
Statement &bindWindowFields(Statement &statement, const Window &window)
{
    return statement.bindInt(window.id)
        .bindInt(window.wall_id)
        .bindInt(window.user_id)
        .bindInt(window.left)
        .bindInt(window.top)
        .bindInt(window.width)
        .bindInt(window.height)
        .bindInt(window.input_id)
        .bindInt(window.level)
        .bindText(window.source_id, sizeof window.source_id)
        .bindInt(window.source_type)
        .bindText(window.media_url, sizeof window.media_url)
        .bindText(window.sub_media_url, sizeof window.sub_media_url)
        .bindInt(window.stream_type)
        .bindInt(window.has_audio)
        .bindInt(window.protocol)
        .bindInt(window.b_server)
        .bindText(window.server_ip, sizeof window.server_ip);
}

} // namespace

// The overloads give other files the two record types while the templates stay private to this
// one.
void readWindowInfo(const Statement &row, WindowInfo &out)
{
    readWindowFields(row, out);
}

void readWindowInfo(const Statement &row, SceneWindowInfo &out)
{
    readWindowFields(row, out);
}

Statement &bindWindowInfo(Statement &statement, const WindowInfo &window)
{
    return bindWindowFields(statement, window);
}

Statement &bindWindowInfo(Statement &statement, const SceneWindowInfo &window)
{
    return bindWindowFields(statement, window);
}

// The list starts with ip, which the assignments further down leave out: a reader needs the output
// node, a rewrite keeps it.
const char *const kAudioStateColumns = "ip, win_id, volume, mute, delay, status, source_id, source_url, protocol, b_server, server_ip";

void readAudioStateInfo(const Statement &row, AudioStateInfo &out)
{
    // Only the text arrays need clearing, since the integers read below are overwritten outright.
    // wall_id, scene_id, wall_type and source_type are left as the caller set them.
    std::memset(out.ip, 0, sizeof out.ip);
    std::memset(out.source_id, 0, sizeof out.source_id);
    std::memset(out.source_url, 0, sizeof out.source_url);
    std::memset(out.server_ip, 0, sizeof out.server_ip);
    row.textValue("ip", out.ip, sizeof out.ip);
    out.win_id = row.intValue("win_id");
    out.volume = row.intValue("volume");
    out.mute = row.intValue("mute");
    out.delay = row.intValue("delay");
    out.status = row.intValue("status");
    row.textValue("source_id", out.source_id, sizeof out.source_id);
    row.textValue("source_url", out.source_url, sizeof out.source_url);
    out.protocol = row.intValue("protocol");
    out.b_server = row.intValue("b_server");
    row.textValue("server_ip", out.server_ip, sizeof out.server_ip);
}

// Ten placeholders, so the values of a WHERE clause put after them start at the eleventh.
const char *const kAudioStateAssignments = "win_id = ?, volume = ?, mute = ?, delay = ?, status = ?, source_id = ?, "
                                           "source_url = ?, protocol = ?, b_server = ?, server_ip = ?";

// Binds in the order of kAudioStateAssignments, so it has to run before the key values of the
// WHERE clause are bound.
Statement &bindAudioStateValues(Statement &statement, const AudioStateInfo &audio)
{
    return statement.bindInt(audio.win_id)
        .bindInt(audio.volume)
        .bindInt(audio.mute)
        .bindInt(audio.delay)
        .bindInt(audio.status)
        .bindText(audio.source_id, sizeof audio.source_id)
        .bindText(audio.source_url, sizeof audio.source_url)
        .bindInt(audio.protocol)
        .bindInt(audio.b_server)
        .bindText(audio.server_ip, sizeof audio.server_ip);
}

} // namespace SQLiteDB
