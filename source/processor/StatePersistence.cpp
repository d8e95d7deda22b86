#include "StatePersistence.h"
#include "PitchSnap.h"

#include "MirvaneProcessor.h"
#include "StateBlock.h"
#include "files/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace
{
const juce::Identifier curveAttribute ("curve"), pitchAttribute ("pitch");
const juce::Identifier curveRightAttribute ("curveR"), pitchRightAttribute ("pitchR");
const juce::Identifier pitchSnapAttribute ("pitchSnap");
const juce::Identifier panAttribute ("pan"), panRightAttribute ("panR");
const juce::Identifier toneAttribute ("tone"), toneRightAttribute ("toneR");
const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

// Values as a state keeps them: five decimals each, comma-separated.
juce::String formatValues (const std::atomic<float>* values, int count)
{
    juce::StringArray texts;
    char text[32];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf (text, sizeof (text), "%.5f", (double) values[i].load());
        texts.add (text);
    }
    return texts.joinIntoString (",");
}

juce::String formatCurve (const StoredCurves& curves, int channel)
{
    return formatValues (curves[channel], curvePointCount);
}

juce::String formatPitch (const StoredPitches& pitches, int channel)
{
    juce::StringArray steps;
    for (int i = 0; i < pitchSlotCount; ++i)
        steps.add (juce::String (pitches[channel][i].load()));
    return steps.joinIntoString (",");
}

juce::String formatLane (const StoredLanes& lanes, int channel)
{
    return formatValues (lanes[channel], pitchSlotCount);
}

// Every comma starts a new piece, so ",," holds three empty pieces; an empty text holds none.
juce::StringArray splitList (const juce::String& text)
{
    juce::StringArray pieces;
    if (text.isEmpty())
        return pieces;

    int start = 0;
    for (int comma = text.indexOfChar (','); comma >= 0; comma = text.indexOfChar (start, ','))
    {
        pieces.add (text.substring (start, comma));
        start = comma + 1;
    }
    pieces.add (text.substring (start));
    return pieces;
}

// Like atoi, but a number too large for an int saturates instead of wrapping around.
int readPitchStep (const juce::String& piece)
{
    const long value = std::strtol (piece.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) minPitchStep - 1, (long) maxPitchStep + 1, value);
}

LaneValues readLane (const StoredLanes& lanes, int channel)
{
    LaneValues values {};
    for (int i = 0; i < pitchSlotCount; ++i)
        values[(std::size_t) i] = lanes[channel][i].load();
    return values;
}

juce::ValueTree findParam (const juce::ValueTree& state, const juce::String& id)
{
    return state.getChildWithProperty (idProperty, id);
}

// Each value is read once, by our own reader, and kept as a number, so that nothing reads its
// text again (JUCE's reader overflows on a long exponent). A value that holds no finite number
// would reach the engine as such; without one, the parameter falls back to its default. Every
// child's value is read, whatever its element: parameters are found by their id alone.
void readValues (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasProperty (valueProperty))
        {
            if (const auto value = NumberText::read (child.getProperty (valueProperty).toString()))
                child.setProperty (valueProperty, *value, nullptr);
            else
                child.removeProperty (valueProperty, nullptr);
        }
}

// Settings are attributes only; text between the elements of a damaged state has no place in
// the parameters' tree (which cannot hold it). The document's depth is bounded before parsing.
void dropText (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        dropText (*child);
}

// What a state brings along that we do not know (another version's attributes) is written
// again by later saves; a long one would ride into every project, so it is not kept.
void dropLongUnknownAttributes (juce::ValueTree& state)
{
    constexpr int longestUnknown = 1024;
    for (int i = state.getNumProperties(); --i >= 0;)
        if (state[state.getPropertyName (i)].toString().length() > longestUnknown)
            state.removeProperty (state.getPropertyName (i), nullptr);
    for (auto child : state)
        for (int i = child.getNumProperties(); --i >= 0;)
        {
            const auto name = child.getPropertyName (i);
            if (name != idProperty && name != valueProperty && child[name].toString().length() > longestUnknown)
                child.removeProperty (name, nullptr);
        }
}

void addRepeatsFromLegacyFeedback (juce::ValueTree& state)
{
    for (auto side : { "L", "R" })
    {
        const auto feedback = findParam (state, juce::String ("feedback") + side);
        if (! feedback.isValid() || findParam (state, juce::String ("repeats") + side).isValid())
            continue;

        const double percent = feedback.getProperty (valueProperty, 0.0);
        juce::ValueTree repeats (paramType);
        repeats.setProperty (idProperty, juce::String ("repeats") + side, nullptr);
        repeats.setProperty (valueProperty, repeatsFromLegacyFeedback (std::isfinite (percent) ? percent : 0.0), nullptr);
        state.appendChild (repeats, nullptr);
    }
}
} // namespace

int repeatsFromLegacyFeedback (double percent)
{
    const double f = juce::jlimit (0.0, 1.0, percent / 100.0);
    if (f < 0.001)
        return 1;

    const double firstDb = 20.0 * std::log10 (0.912 * f);
    const double stepDb = 20.0 * std::log10 (0.912 * f * f);
    constexpr int maxRepeats = 64;

    for (int m = 1; m < maxRepeats; ++m)
        if (firstDb + (m - 1) * stepDb <= -60.0)
            return m + 1;

    return maxRepeats;
}

std::unique_ptr<juce::XmlElement> MirvaneProcessor::soundXml()
{
    auto state = apvts.copyState();
    state.setProperty (curveAttribute, formatCurve (levelCurves, 0), nullptr);
    state.setProperty (pitchAttribute, formatPitch (pitchSteps, 0), nullptr);
    state.setProperty (curveRightAttribute, formatCurve (levelCurves, 1), nullptr);
    state.setProperty (pitchRightAttribute, formatPitch (pitchSteps, 1), nullptr);
    state.setProperty (pitchSnapAttribute, PitchSnap::key (pitchSnap()), nullptr);
    state.setProperty (panAttribute, formatLane (panLanes, 0), nullptr);
    state.setProperty (panRightAttribute, formatLane (panLanes, 1), nullptr);
    state.setProperty (toneAttribute, formatLane (toneLanes, 0), nullptr);
    state.setProperty (toneRightAttribute, formatLane (toneLanes, 1), nullptr);
    return state.createXml();
}

std::unique_ptr<juce::XmlElement> MirvaneProcessor::stateXml()
{
    auto xml = soundXml();
    if (xml != nullptr)
    {
        presets.writeTo (*xml, presetModified());
        slots.writeTo (*xml);
    }
    return xml;
}

void MirvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = stateXml())
        copyXmlToBinary (*xml, destData);
}

void MirvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts get no answer: an unusable block is ignored and the instance plays on as it was.
    // A project the host loads starts a history of its own.
    if (loadState (data, sizeInBytes).isEmpty())
        history.clearSoon();
}

juce::String MirvaneProcessor::loadState (const void* data, int sizeInBytes)
{
    juce::String whyNot;
    auto xml = readStateXml (data, sizeInBytes, &whyNot);
    if (xml == nullptr)
        return whyNot;
    return loadStateXml (*xml);
}

juce::String MirvaneProcessor::loadStateXml (const juce::XmlElement& xml)
{
    if (auto whyNot = loadSound (xml); whyNot.isNotEmpty())
        return whyNot;
    choosePreset (PresetSelection::readChoice (xml));
    slots.restoreFrom (xml);
    return {};
}

// The preset's name and the A/B slots are not parameters: they stay out of the parameters'
// tree, so the state a host gets back is the state it gave.
juce::String MirvaneProcessor::loadSound (const juce::XmlElement& xml, bool asGestures)
{
    const auto stateType = apvts.state.getType();
    if (! xml.getTagName().equalsIgnoreCase (stateType.toString()))
        return "its root element is <" + xml.getTagName() + ">, not <" + stateType.toString() + ">";

    juce::XmlElement sound (xml);
    dropText (sound);
    PresetSelection::removeAttributes (sound);
    SoundSlots::removeAttributes (sound);
    const auto loaded = juce::ValueTree::fromXml (sound);
    if (! loaded.isValid())
        return "its XML does not hold settings";

    // The tag is matched regardless of case; the tree keeps our own spelling for later saves.
    juce::ValueTree state (stateType);
    state.copyPropertiesAndChildrenFrom (loaded, nullptr);

    loadShapes (xml);

    for (const auto& attribute : { curveAttribute, curveRightAttribute, pitchAttribute, pitchRightAttribute, pitchSnapAttribute,
                                   panAttribute, panRightAttribute, toneAttribute, toneRightAttribute })
        state.removeProperty (attribute, nullptr);

    readValues (state);
    dropLongUnknownAttributes (state);
    addRepeatsFromLegacyFeedback (state);
    if (! asGestures)
    {
        apvts.replaceState (state);
        return {};
    }

    const EditHistory::Unrecorded ownGestures (history);
    const auto moving = parametersMovedBy (state);
    for (auto* param : moving)
        param->beginChangeGesture();
    apvts.replaceState (state);
    for (auto* param : moving)
        param->endChangeGesture();
    return {};
}

// The parameters a state would set to a value other than their own.
std::vector<juce::RangedAudioParameter*> MirvaneProcessor::parametersMovedBy (const juce::ValueTree& state)
{
    std::vector<juce::RangedAudioParameter*> moving;
    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto child = findParam (state, param->paramID);
            const float plain = child.isValid() ? (float) (double) child.getProperty (valueProperty, param->convertFrom0to1 (param->getDefaultValue()))
                                                : apvts.getRawParameterValue (param->paramID)->load();
            if (plain != apvts.getRawParameterValue (param->paramID)->load())
                moving.push_back (param);
        }
    return moving;
}

// A curve with the wrong number of points is ignored; a damaged "pitch" clears the left steps,
// a damaged "pitchR" copies the left ones, so an old project always loads something playable.
void MirvaneProcessor::loadShapes (const juce::XmlElement& xml)
{
    const std::pair<const juce::Identifier*, int> curves[] = { { &curveAttribute, -1 }, { &curveRightAttribute, 1 } };
    for (const auto& [attribute, channel] : curves)
    {
        const auto pieces = splitList (xml.getStringAttribute (*attribute));
        if (pieces.size() != curvePointCount)
            continue;

        LevelCurve curve {};
        for (int i = 0; i < curvePointCount; ++i)
            curve[(std::size_t) i] = (float) NumberText::readOr (pieces[i], 0.0);
        setCurve (curve.data(), channel);
    }

    const std::pair<const juce::Identifier*, int> pitches[] = { { &pitchAttribute, 0 }, { &pitchRightAttribute, 1 } };
    for (const auto& [attribute, channel] : pitches)
    {
        const auto pieces = splitList (xml.getStringAttribute (*attribute));
        PitchSteps steps {};

        if (pieces.size() == pitchSlotCount)
            for (int i = 0; i < pitchSlotCount; ++i)
                steps[(std::size_t) i] = readPitchStep (pieces[i]);
        else if (channel == 1)
            steps = getPitch (0);

        setPitch (steps.data(), channel);
    }
    // Pan and tone as pitch: absent (a state from before they could be drawn) or damaged, the
    // left lane is neutral and the right one copies it.
    const std::tuple<const juce::Identifier*, int, bool> lanes[] = { { &panAttribute, 0, true }, { &panRightAttribute, 1, true },
                                                                     { &toneAttribute, 0, false }, { &toneRightAttribute, 1, false } };
    for (const auto& [attribute, channel, pan] : lanes)
    {
        const auto pieces = splitList (xml.getStringAttribute (*attribute));
        LaneValues values {};
        if (pieces.size() == pitchSlotCount)
            for (int i = 0; i < pitchSlotCount; ++i)
                values[(std::size_t) i] = (float) NumberText::readOr (pieces[i], 0.0);
        else if (channel == 1)
            values = readLane (pan ? panLanes : toneLanes, 0);
        if (pan)
            setPan (values.data(), channel);
        else
            setTone (values.data(), channel);
    }

    // The snap set by its key; none, or one this version does not know, is every semitone.
    snapSet.store (PitchSnap::fromKey (xml.getStringAttribute (pitchSnapAttribute).toRawUTF8()));
}

// A preset is a whole sound: a parameter it does not name takes its default, a drawing it lacks
// (or holds damaged) the plain one. Loaded like a saved state, values out of range are handled
// the same way.
juce::XmlElement MirvaneProcessor::completeSound (const juce::XmlElement& sound, bool keepMix) const
{
    juce::XmlElement full (sound);
    for (auto* p : getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr || full.getChildByAttribute (idProperty.toString(), param->paramID) != nullptr)
            continue;
        auto* entry = full.createNewChildElement (paramType.toString());
        entry->setAttribute (idProperty, param->paramID);
        entry->setAttribute (valueProperty, param->convertFrom0to1 (param->getDefaultValue()));
    }
    if (keepMix)
        if (auto* mix = full.getChildByAttribute (idProperty.toString(), "mix"))
            mix->setAttribute (valueProperty, params.mix->load());
    if (splitList (full.getStringAttribute (curveAttribute)).size() != curvePointCount)
    {
        juce::StringArray points;
        for (float v : makeCurvePreset (CurvePreset::natural))
            points.add (juce::String (v, 5));
        full.setAttribute (curveAttribute, points.joinIntoString (","));
    }
    return full;
}
