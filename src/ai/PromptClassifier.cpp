/*
 * Sorts a chat message into a prompt type (acknowledgment, creation, question or refinement) and,
 * for a sound request, a sound class, by matching the lower-cased text against constant phrase
 * tables. classify runs the public tests in a fixed order and returns at the first that fits, so
 * that order decides every overlap between cues. applyOverrides then lets a caller force the type
 * or the class on a finished result. The only shared data are the constant tables, and no call
 * depends on another having run first.
 */
#include "ai/PromptClassifier.h"

#include <iterator>

namespace
{
// The tables are constant data: nothing is built at run time, so any thread may read them at any moment.
// Their order matters wherever the first match wins.

struct PhraseClass
{
    // Matched as a substring in the multi-word table and as one whole token in the single-word
    // table.
    const char* phrase;
    // The class handed back to the caller; several rows share one class.
    const char* soundClass;
};

// clang-format off
// Tested first, as substrings, so "808 kick" is percussion although "808" alone is a bass word.
constexpr PhraseClass multiWordClassPhrases[] = {
    { "electric piano", "keys" }, { "hi-hat", "percussion" }, { "tb-303", "bass" }, { "808 kick", "percussion" },
    { "808 snare", "percussion" }, { "808 hat", "percussion" }, { "808 hats", "percussion" },
    { "808 drum", "percussion" }, { "808 drums", "percussion" }, { "808 cowbell", "percussion" },
    { "808 clap", "percussion" }, { "phone ringing", "fx" }, { "telephone ring", "fx" }, { "water drop", "fx" },
    { "water dripping", "fx" }, { "ocean waves", "fx" }, { "sea waves", "fx" }, { "crashing waves", "fx" },
    { "race car", "fx" }, { "racecar", "fx" }, { "car engine", "fx" }, { "car passing", "fx" },
    { "engine revving", "fx" }, { "laser gun", "fx" }, { "pew pew", "fx" }, { "dog bark", "fx" },
    { "cat meow", "fx" }, { "bird chirp", "fx" }, { "alarm clock", "fx" }, { "clock tick", "fx" },
    { "ticking clock", "fx" }, { "alarm bell", "fx" }, { "phone bell", "fx" },
};

// Whole-word matches, class after class.
constexpr PhraseClass singleWordClasses[] = {
    { "bass", "bass" }, { "sub", "bass" }, { "reese", "bass" }, { "wobble", "bass" }, { "growl", "bass" },
    { "808", "bass" },
    { "pad", "pad" }, { "strings", "pad" }, { "ambient", "pad" }, { "atmosphere", "pad" }, { "drone", "pad" },
    { "lead", "lead" }, { "supersaw", "lead" }, { "solo", "lead" }, { "melody", "lead" }, { "trumpet", "lead" },
    { "violin", "lead" }, { "brass", "lead" }, { "flute", "lead" },
    { "pluck", "pluck" }, { "bell", "pluck" }, { "marimba", "pluck" }, { "xylophone", "pluck" },
    { "pizzicato", "pluck" }, { "stab", "pluck" }, { "guitar", "pluck" }, { "harp", "pluck" },
    { "arp", "arp" }, { "arpeggio", "arp" }, { "sequence", "arp" },
    { "piano", "keys" }, { "rhodes", "keys" }, { "organ", "keys" }, { "clav", "keys" }, { "keys", "keys" },
    { "keyboard", "keys" },
    { "riser", "fx" }, { "sweep", "fx" }, { "impact", "fx" }, { "whoosh", "fx" }, { "texture", "fx" },
    { "cinematic", "fx" }, { "phone", "fx" }, { "telephone", "fx" }, { "ringtone", "fx" }, { "buzzer", "fx" },
    { "doorbell", "fx" }, { "alarm", "fx" }, { "siren", "fx" }, { "ambulance", "fx" }, { "police", "fx" },
    { "rain", "fx" }, { "raining", "fx" }, { "wind", "fx" }, { "windy", "fx" }, { "thunder", "fx" },
    { "drip", "fx" }, { "footstep", "fx" }, { "footsteps", "fx" }, { "fart", "fx" }, { "meow", "fx" },
    { "cat", "fx" }, { "kitten", "fx" }, { "dog", "fx" }, { "puppy", "fx" }, { "bird", "fx" },
    { "helicopter", "fx" }, { "laser", "fx" }, { "explosion", "fx" }, { "explode", "fx" }, { "heartbeat", "fx" },
    { "gunshot", "fx" },
    { "kick", "percussion" }, { "snare", "percussion" }, { "hihat", "percussion" }, { "clap", "percussion" },
    { "tom", "percussion" }, { "cymbal", "percussion" }, { "crash", "percussion" }, { "rim", "percussion" },
    { "cowbell", "percussion" }, { "percussion", "percussion" }, { "drum", "percussion" },
    // Genre and gear words, only when no instrument word matched.
    { "303", "bass" }, { "juno", "pad" }, { "moog", "bass" }, { "synthwave", "lead" }, { "lo-fi", "keys" },
    { "trance", "lead" }, { "dubstep", "bass" },
};

// Matched only at the start of the text, as the whole text or followed by a space, so "whatever"
// does not count as "what".
constexpr const char* questionStarts[] = {
    "what", "how", "why", "can", "does", "is it", "explain", "tell me about", "should i", "which", "when",
};

// Matched as substrings anywhere in the lower-cased text, without any word boundaries.
constexpr const char* creationPhrases[] = {
    "make me", "create", "give me", "i want", "build", "design", "generate", "new sound", "make a", "make an",
    "sound like", "sounds like", "can you make", "can you create", "can you build", "could you make",
    "could you create", "could you build", "would you make", "would you create", "would you build", "how about a",
    "how about an", "how about you make", "let's make", "let's create", "lets make", "lets create",
};

// Also substrings; any one of them makes an otherwise cueless message a refinement.
constexpr const char* refinementModifiers[] = {
    "more", "less", "brighter", "darker", "warmer", "colder", "bigger", "smaller", "faster", "slower", "louder",
    "quieter", "add", "remove", "increase", "decrease", "turn up", "turn down", "tweak", "adjust", "change the",
    "boost", "cut", "reduce",
};

// Padded entries such as " is too " match only between other words; a message that opens with
// "too" is caught by correctiveStarts instead.
constexpr const char* correctivePhrases[] = {
    "too much", "too little", "not enough", "needs to be", "should be", "more like", "less like", "sound like",
    "sounds like", "doesn't sound", "sounds too", "still too", "way too", "it's too", "its too", " is too ",
    " are too ", "needs more", "needs less", "should sound", "supposed to", "not quite", "almost but", "close but",
    "getting there",
};

// Tested only at the very start; the trailing space keeps "tool" or "nothing" from counting.
constexpr const char* correctiveStarts[] = { "too ", "not ", "still " };

// A message counts when it is, or begins with, one of these followed by a space or punctuation;
// short messages may also carry one between other words.
constexpr const char* acknowledgmentPhrases[] = {
    "thanks", "thank you", "ty", "thx", "nice", "perfect", "great", "awesome", "amazing", "sweet", "cool",
    "love it", "love that", "i love it", "i love that", "this is perfect", "this is great", "this is amazing",
    "this is awesome", "exactly", "yes", "yep", "yes thats it", "yes that's it", "yeah", "got it", "i like it",
    "that works", "nailed it", "you nailed it", "perfect thanks", "amazing thanks", "awesome work", "great work",
    "nice work", "good job", "super cool", "really cool", "really nice", "so good", "so cool", "looks great",
    "sounds great", "sounds amazing", "love this", "this rocks", "killer", "fire", "dope", "sick", "wicked",
    "super cool sound", "this is super cool",
};

// Any substring hit is enough; no other cue in the message is consulted.
constexpr const char* bugReportPhrases[] = {
    "tell the developers", "tell the developer", "flag this as a bug", "flag this bug", "report this bug",
    "report this issue", "report this to the developer", "report this to the developers",
    "send this to the developer", "send this to the developers", "submit a bug", "submit a bug report",
    "this is a bug", "thats a bug", "that's a bug", "this is broken", "its broken", "it's broken", "is broken",
    "log this as a bug", "log this bug", "report to the developer", "report to the developers",
    "send to the developer", "send to the developers", "report to dev", "tell dev", "i noticed a bug",
    "noticed a bug", "spotted a bug", "found a bug", "it is a bug", "its a bug", "it's a bug", "is a bug",
    "confirmed bug", "thats confirmed", "that's confirmed", "is confirmed", "bug in the app", "bug in the synth",
    "bug in the software", "bug in the sw", "this isn't working", "this is not working", "isn't working right",
    "not working right", "i think this is broken", "i think there is a bug", "i think there's a bug",
};

// Substrings that ask for quick pitch or level wobble rather than a sound class.
constexpr const char* fastChorusPhrases[] = {
    "fast vibrato", "fast chorus", "warble", "warbly", "fast modulation", "rapid chorus", "wobble chorus",
    "shimmer fast", "fast lfo", "fast tremolo",
};
// clang-format on

// Sizes as the tables are documented; a slip while editing a table shows up at compile time.
static_assert (std::size (multiWordClassPhrases) == 33);
static_assert (std::size (singleWordClasses) == 90);
static_assert (std::size (questionStarts) == 11);
static_assert (std::size (creationPhrases) == 28);
static_assert (std::size (refinementModifiers) == 24);
static_assert (std::size (correctivePhrases) == 25);
static_assert (std::size (acknowledgmentPhrases) == 53);
static_assert (std::size (bugReportPhrases) == 50);
static_assert (std::size (fastChorusPhrases) == 10);

// The array reference lets the table's size be deduced, so every table passes with no separate
// count; the first hit ends the scan.
template <size_t N>
bool containsAny (const juce::String& lowerText, const char* const (&phrases)[N])
{
    for (auto* phrase : phrases)
        if (lowerText.contains (phrase))
            return true;
    return false;
}

// Lower-cased and trimmed; the empty string stands for "nothing to look at".
juce::String normalised (const juce::String& text)
{
    // Both the bug-report and the fast-chorus tests return false when this comes back empty.
    return text.toLowerCase().trim();
}

// The hyphen is part of a token so that table rows like "lo-fi" can match whole.
bool isSoundClassTokenCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-';
}

// Tokens for the single-word table: letters, digits and hyphens, so "lo-fi" and "hi-hat" stay whole.
juce::StringArray soundClassTokens (const juce::String& lowerText)
{
    juce::StringArray tokens;
    auto p = lowerText.getCharPointer();
    // Each pass skips separators and then collects one run; "lo-fi, hi-hat!" gives "lo-fi" and
    // "hi-hat".
    while (!p.isEmpty())
    {
        while (!p.isEmpty() && !isSoundClassTokenCharacter (*p))
            ++p;
        auto start = p;
        while (!p.isEmpty() && isSoundClassTokenCharacter (*p))
            ++p;
        // Trailing separators end the loop with an empty run, which is not added.
        if (p != start)
            tokens.add (juce::String (start, p));
    }
    return tokens;
}

// Drops !,.? from the end, trimming spaces after each drop: "thanks!! ." becomes "thanks!!", then
// "thanks!", then "thanks".
juce::String stripTrailingPunctuation (juce::String text)
{
    while (text.isNotEmpty())
    {
        auto last = text.getLastCharacter();
        if (last != '!' && last != ',' && last != '.' && last != '?')
            break;
        text = text.dropLastCharacters (1).trimEnd();
    }
    return text;
}

// "cool!" and "cool beans" pass, but "coolant" fails because the character after "cool" is a
// letter, and "type" fails for "ty".
bool isOrStartsAcknowledgment (const juce::String& text, const juce::String& phrase)
{
    if (text == phrase)
        return true;
    if (!text.startsWith (phrase) || text.length() == phrase.length())
        return false;
    auto next = text[phrase.length()];
    return next == ' ' || next == '!' || next == ',' || next == '.';
}

// The leading space keeps a match off the very start, which isOrStartsAcknowledgment already
// covers; "wow thanks" passes through endsWith (" thanks").
bool hasAcknowledgmentInside (const juce::String& text, const juce::String& phrase)
{
    const auto spaced = " " + phrase;
    return text.contains (spaced + " ") || text.contains (spaced + "!") || text.contains (spaced + ",") ||
           text.endsWith (spaced) || text.endsWith (spaced + "!") || text.endsWith (spaced + ".");
}

// Only type and class are set; confidence keeps ClassifiedPrompt's own default.
ClassifiedPrompt creationWith (const juce::String& soundClass)
{
    ClassifiedPrompt result;
    result.type = PromptType::Creation;
    result.soundClass = soundClass;
    return result;
}

// High unless told otherwise, since every rule that calls this has a clear cue behind it.
ClassifiedPrompt ofType (PromptType type, ClassifiedPrompt::Confidence confidence = ClassifiedPrompt::Confidence::High)
{
    ClassifiedPrompt result;
    result.type = type;
    result.confidence = confidence;
    return result;
}

// A named class normally means "make me one", but once the assistant has made a sound, complaints about it
// ("the bass sounds too muddy") are about that sound.
ClassifiedPrompt creationOrCorrection (const juce::String& text, const juce::String& soundClass,
                                       bool assistantSoundExists)
{
    // "the bass sounds too muddy" after the assistant made a sound hits "sounds too" and becomes a
    // refinement; with no such sound it is a request for a bass.
    if (assistantSoundExists && PromptClassifier::hasCorrectiveLanguage (text))
        return ofType (PromptType::Refinement);
    return creationWith (soundClass);
}
} // namespace

// Counts runs of letters and digits, so "lo-fi" and "it's" each count as two words, and empty text
// counts zero.
int PromptClassifier::wordCount (const juce::String& text)
{
    int count = 0;
    bool inWord = false;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const bool wordCharacter = juce::CharacterFunctions::isLetterOrDigit (*p);
        if (wordCharacter && !inWord)
            ++count;
        inWord = wordCharacter;
    }
    return count;
}

// The first matching row in table order wins, not the first word in the text: "kick with sub"
// gives "bass" because the "sub" row comes before "kick". Empty when nothing matches.
juce::String PromptClassifier::findSoundClass (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    for (auto& row : multiWordClassPhrases)
        if (lower.contains (row.phrase))
            return row.soundClass;

    const auto tokens = soundClassTokens (lower);
    for (auto& row : singleWordClasses)
        if (tokens.contains (row.phrase))
            return row.soundClass;
    return {};
}

// Any question mark anywhere makes it a question, whatever the wording.
bool PromptClassifier::isQuestion (const juce::String& text)
{
    if (text.containsChar ('?'))
        return true;
    // The start phrases are lower case, so only leading space is trimmed before comparing.
    const auto lower = text.toLowerCase().trimStart();
    for (auto* start : questionStarts)
        if (lower == start || lower.startsWith (juce::String (start) + " "))
            return true;
    return false;
}

bool PromptClassifier::hasCreationPhrase (const juce::String& text)
{
    return containsAny (text.toLowerCase(), creationPhrases);
}

bool PromptClassifier::hasRefinementModifier (const juce::String& text)
{
    return containsAny (text.toLowerCase(), refinementModifiers);
}

// The starts are tested on the text as given; classify trims it before calling.
bool PromptClassifier::hasCorrectiveLanguage (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    if (containsAny (lower, correctivePhrases))
        return true;
    for (auto* start : correctiveStarts)
        if (lower.startsWith (start))
            return true;
    return false;
}

// Two passes over the table: first the whole message or its opening, at any length, then, for
// short messages only, the phrase between other words.
bool PromptClassifier::hasAcknowledgmentPhrase (const juce::String& text)
{
    const auto lower = stripTrailingPunctuation (normalised (text));
    if (lower.isEmpty())
        return false;

    // "perfect thanks, now make it darker" passes here whatever its length, since it opens with
    // "perfect".
    for (auto* phrase : acknowledgmentPhrases)
        if (isOrStartsAcknowledgment (lower, phrase))
            return true;

    // Praise buried in a long message is more likely part of a request than the whole point of it.
    if (wordCount (text) > 8)
        return false;

    // Only reached for messages of eight words or fewer, counted on the text before punctuation
    // was stripped.
    for (auto* phrase : acknowledgmentPhrases)
        if (hasAcknowledgmentInside (lower, phrase))
            return true;
    return false;
}

bool PromptClassifier::isBugReportRequest (const juce::String& text)
{
    const auto lower = normalised (text);
    return lower.isNotEmpty() && containsAny (lower, bugReportPhrases);
}

bool PromptClassifier::isFastChorusRequest (const juce::String& text)
{
    const auto lower = normalised (text);
    return lower.isNotEmpty() && containsAny (lower, fastChorusPhrases);
}

// Empty or blank input returns a default-built result without running any table.
ClassifiedPrompt PromptClassifier::classify (const juce::String& rawText, bool patchAtDefaults,
                                             bool assistantSoundExists)
{
    const auto text = rawText.trim();
    if (text.isEmpty())
        return {};

    const auto soundClass = findSoundClass (text);
    const bool creationPhrase = hasCreationPhrase (text);
    const int words = wordCount (text);

    // Praise wins only in a short message with no other cue: "perfect thanks" is an
    // acknowledgment, while "thanks, now brighter" hits the modifier "brighter" and falls through.
    if (words <= 6 && soundClass.isEmpty() && !creationPhrase && !hasRefinementModifier (text) && !isQuestion (text) &&
        hasAcknowledgmentPhrase (text))
        return ofType (PromptType::Acknowledgment);

    // "Can you make a bass?" asks for a sound, so a creation phrase with a class comes before the question test.
    if (creationPhrase && soundClass.isNotEmpty())
        return creationOrCorrection (text, soundClass, assistantSoundExists);

    // "what is a bass?" has a class but no creation phrase, so the step above is skipped and it
    // lands here as a question.
    if (isQuestion (text))
        return ofType (PromptType::Question);

    // A class named without a creation phrase or a question, such as "warm pad", still asks for
    // that sound.
    if (soundClass.isNotEmpty())
        return creationOrCorrection (text, soundClass, assistantSoundExists);

    // "create something weird" asks for a sound with no class for the caller to use.
    if (creationPhrase)
        return creationWith ({});

    // Reached only with no class, no creation phrase and no question in the text.
    if (hasRefinementModifier (text))
        return ofType (PromptType::Refinement);

    // On an untouched patch there is nothing to refine yet, so anything vague is a request for a first sound.
    if (patchAtDefaults && !assistantSoundExists)
        return creationWith ({});

    // Once the assistant has made a sound, a message without any cue is feedback on it: asking a model would cost
    // a request (and, on a local server, its cached prompt) to learn what the rules already know. On a patch the
    // user shaped by hand, a short cueless message may as well ask for a new sound: that one is worth checking.
    const bool worthAsking = !assistantSoundExists && words <= 12;
    // Example: "something dreamy" on a hand-shaped patch, with no assistant sound and two words,
    // is a low-confidence refinement; the same words after the assistant made a sound give high
    // confidence.
    return ofType (PromptType::Refinement,
                   worthAsking ? ClassifiedPrompt::Confidence::Low : ClassifiedPrompt::Confidence::High);
}

// A forced type always gets High confidence; a forced class is kept only when the final type,
// forced or classified, is Creation, and is dropped for a question or a refinement.
ClassifiedPrompt PromptClassifier::applyOverrides (ClassifiedPrompt classified, const PromptOverrides& overrides)
{
    if (overrides.type.has_value())
    {
        classified.type = *overrides.type;
        classified.confidence = ClassifiedPrompt::Confidence::High;
    }
    if (overrides.soundClass.isNotEmpty() && classified.type == PromptType::Creation)
        classified.soundClass = overrides.soundClass;
    return classified;
}
