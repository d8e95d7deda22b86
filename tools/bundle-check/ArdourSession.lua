-- Mirvane's LV2 in a real Ardour session, headless on the dummy backend:
--   ardour7-lua ArdourSession.lua <folder for the session, not there yet>
-- with LV2_PATH naming the folder that holds Mirvane.lv2. Exits non-zero on the first failure.
--
-- A recorded impulse is trimmed to a one-impulse region, played from disk through Mirvane on
-- its track, and the plug-in's output is recorded on a second track. The repeats must land at
-- the delay set through Ardour, move when Ardour changes it, and come back the same after the
-- session is saved, closed and opened again.

local uri = "https://ostrale.audio/plugins/mirvane"
local folder = arg[1] or error("give a folder for the session (not there yet)")
local sessionName = "mirvane-check"
local rate = 48000
local audible = 0.02

local function check(ok, ...)
    if not ok then
        print("FAILED: " .. string.format(...))
        close_session()
        os.exit(1)
    end
    print("ok: " .. string.format(...))
end

local noGroup = PBD.GroupControlDisposition.NoGroup
local fromScript = ARDOUR.TransportRequestSource.TRS_UI

-- Ardour takes the copy of a URI it finds first, so the check names the library it really
-- loaded: every libMirvane.so in this process must come from a folder on LV2_PATH.
local function loadedFromLv2Path()
    local allowed = os.getenv("LV2_PATH") or ""
    local maps = io.open("/proc/self/maps", "r")
    check(maps ~= nil, "the process's loaded libraries can be read")
    local seen = {}
    for line in maps:lines() do
        local path = line:match("(/%S*/libMirvane%.so)$")
        if path then seen[path] = true end
    end
    maps:close()
    local count = 0
    for path in pairs(seen) do
        count = count + 1
        local inside = false
        for folder in allowed:gmatch("[^:]+") do
            if path:sub(1, #folder + 1) == folder .. "/" then inside = true end
        end
        check(inside, "Mirvane was loaded from %s, which is on LV2_PATH (%s)", path, allowed)
    end
    check(count > 0, "Mirvane's library is loaded")
end

local function trackNamed(name)
    local route = Session:route_by_name(name)
    check(not route:isnil(), "the session has the track %s", name)
    return route:to_track()
end

local function newTrack(name)
    return Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                   ARDOUR.TrackMode.Normal, true):front()
end

local function regionNames(track)
    local names = {}
    for region in track:playlist():region_list():iter() do names[region:name()] = true end
    return names
end

-- Records on `track` alone for `seconds` from the session's start and returns the new take.
local function record(track, seconds)
    local before = regionNames(track)
    for t in Session:get_tracks():iter() do
        t:rec_enable_control():set_value(t == track and 1 or 0, noGroup)
    end
    Session:goto_start()
    Session:maybe_enable_record(false)
    Session:request_roll(fromScript)
    ARDOUR.LuaAPI.usleep(math.floor(seconds * 1e6))
    Session:request_stop(false, false, fromScript)
    ARDOUR.LuaAPI.usleep(500000)
    Session:disable_record(false, false)
    track:rec_enable_control():set_value(0, noGroup)
    for region in track:playlist():region_list():iter() do
        if not before[region:name()] then return region end
    end
    check(false, "%s recorded a take", track:name())
end

-- The sample positions (from the region's start) where the take is audible.
local buffer = ARDOUR.DSP.DspShm(rate * 3)
local function audiblePlaces(region)
    local readable = region:to_audioregion():to_readable()
    local count = readable:read(buffer:to_float(0), 0, math.min(readable:readable_length(), rate * 3), 0)
    local samples = buffer:to_float(0):array()
    local places = {}
    for i = 1, count do
        if math.abs(samples[i]) > audible then
            places[#places + 1] = i - 1
        end
    end
    return places
end

local function mirvaneOn(track)
    local found
    local i = 0
    repeat
        local processor = track:nth_plugin(i)
        if not processor:isnil() and processor:to_insert():plugin(0):unique_id() == uri then found = processor end
        i = i + 1
    until processor:isnil() or found
    check(found ~= nil, "%s carries Mirvane", track:name())
    return found:to_insert()
end

local function setParameter(insert, id, value)
    local automatable = insert:to_automatable()
    for parameter in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(parameter, false)
        if control:name() == "property-" .. uri .. ":" .. id then
            control:set_value(value, noGroup)
            return
        end
    end
    check(false, "Ardour lists the parameter %s", id)
end

-- Every audible place of the wet take must sit at one of the first `count` repeats (within a
-- sample: the delay is read between samples), and the two loudest repeats must be heard.
local function expectRepeats(take, impulse, delaySamples, count, what)
    local places = audiblePlaces(take)
    print(what .. ": audible at " .. table.concat(places, " "))
    local heard = {}
    for _, place in ipairs(places) do
        local k = math.floor((place - impulse) / delaySamples + 0.5)
        check(k >= 1 and k <= count and math.abs(place - impulse - k * delaySamples) <= 1,
              "%s: sound at %d is a repeat (impulse at %d, delay %d)", what, place, impulse, delaySamples)
        heard[k] = true
    end
    for k = 1, 2 do
        check(heard[k], "%s: repeat %d heard at %d", what, k, impulse + k * delaySamples)
    end
end

-- A new delay time glides in (80 ms time constant): wait until it has arrived.
local function settle()
    ARDOUR.LuaAPI.usleep(1500000)
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
check(backend ~= nil, "the dummy backend starts")
backend:set_device_name("Impulses")
check(create_session(folder, sessionName, rate) ~= nil, "a new session in %s", folder)

-- Ardour softens a region's first and last samples even without fades: keep them well away.
local margin = 256

-- The first impulse of the take with no other within the margin, or nil.
local function lonelyImpulse(take)
    local impulses = audiblePlaces(take)
    for i, place in ipairs(impulses) do
        local previous = impulses[i - 1] or 0  -- the take's first sample
        local following = impulses[i + 1] or math.huge
        if place - previous > margin and following - place > margin then return place end
    end
    return nil
end

-- One recorded impulse, alone in its region, on both channels. Each of the dummy backend's
-- inputs repeats its impulse at a random period of its own: take the first input whose
-- impulses are far enough apart.
local source = newTrack("source")
local wet = newTrack("wet")
local take, impulse
for input = 1, 8 do
    source:input():disconnect_all(nil)
    for channel = 0, 1 do source:input():audio(channel):connect("system:capture_" .. input) end
    take = record(source, 0.3)
    impulse = lonelyImpulse(take)
    if impulse then break end
    source:playlist():remove_region(take)
end
check(impulse ~= nil, "one of the dummy backend's inputs gave an impulse with room around it")
local takeStart = take:position()
take:trim_front(takeStart + Temporal.timecnt_t(impulse - margin))
take:trim_end(takeStart + Temporal.timecnt_t(impulse + margin))
take:to_audioregion():set_fade_in_active(false)  -- the default short fades must not touch the impulse
take:to_audioregion():set_fade_out_active(false)

source:input():disconnect_all(nil)
source:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorDisk, noGroup)
source:output():disconnect_all(nil)
wet:input():disconnect_all(nil)
for channel = 0, 1 do
    wet:input():audio(channel):connect(source:output():audio(channel):name())
end

local plugin = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
check(not plugin:isnil(), "Ardour finds Mirvane under %s", uri)
check(source:add_processor_by_index(plugin, 0, nil, true) == 0, "Mirvane goes onto a track")
loadedFromLv2Path()

local mirvane = mirvaneOn(source)
for id, value in pairs({ sync = 0, mode = 2, mix = 100, timeL = 100, timeR = 100, repeatsL = 3, repeatsR = 3 }) do
    setParameter(mirvane, id, value)
end
settle()
expectRepeats(record(wet, 1.0), impulse, rate / 10, 3, "100 ms set through Ardour")

setParameter(mirvane, "timeL", 250)
setParameter(mirvane, "timeR", 250)
settle()
expectRepeats(record(wet, 1.5), impulse, rate / 4, 3, "changed to 250 ms")

check(Session:save_state("", false, false, false, false, false) == 0, "the session saves")
close_session()
check(load_session(folder, sessionName) ~= nil, "the session opens again")
wet = trackNamed("wet")
mirvaneOn(trackNamed("source"))
settle()
expectRepeats(record(wet, 1.5), impulse, rate / 4, 3, "after reopening")
close_session()
print("Mirvane passed in Ardour")
