/*
 * Supplies the sound-design guide text for a named sound class. Each guide is a raw string literal
 * holding markdown headings and identifier=value recipes. A fixed table pairs eight class names
 * with their texts, and classGuide scans it for an exact name match, falling back to a shorter
 * generic guide. Whichever text is chosen goes through utf8 and then withSoundRanges before it is
 * returned, so the generic text gets the same treatment as the matched ones. Nothing in this file
 * checks the identifiers or values inside the texts, so a mistyped name in a recipe compiles
 * without complaint.
 */
#include "ai/PromptTexts.h"

// One guide per sound class, all with the same skeleton: the non-negotiables, what a reply must set, recipes as
// identifier=value lists, and the mistakes to avoid. Recipe values stay inside the catalogue's ranges.

namespace
{
// The bass guide's critical line asks for polyphony=1, an attack of 0.005-0.01 and a cutoff of
// 300-2000. The four blueprints that set a cutoff stay inside that window, from 400 for Sub Bass
// to 1200 for Wobble Bass. Reese and Wobble move filter_cutoff with the LFO, and Acid moves it
// with the filter envelope. 808 Kick Bass points filter_env_target at pitch instead, the device
// the percussion guide explains at length. Sub Bass ends in prose ("all effects off") rather than
// identifier=value pairs.
const char* const bassGuide = R"(## Bass Sound Design Guide
Critical: polyphony=1 (mono), fast attack (0.005-0.01), filter_cutoff 300-2000.
MUST SET: osc1_waveform, filter_cutoff, filter_resonance, env_attack, env_decay, env_sustain, env_release, polyphony, keyboard_octave (1-2), demo_sequence.

### Variant Blueprints
**Sub Bass:** osc1_waveform=sine, osc_mix=0.2, filter_cutoff=400, env_sustain=0.9, env_release=0.15, all effects off. Pure, clean.
**Reese Bass:** osc1_waveform=saw, osc2_waveform=saw, osc2_detune=12, osc_mix=0.5, filter_cutoff=800, filter_drive=0.3, lfo_rate=0.3, lfo_depth=0.15, lfo_target=filter_cutoff, dist_enabled=true, dist_amount=0.2, portamento=0.05.
**Acid Bass:** osc1_waveform=saw, filter_cutoff=600, filter_resonance=0.7, filter_drive=0.4, filter_env_amount=0.6, filter_env_decay=0.25, filter_env_sustain=0, env_sustain=0, dist_enabled=true, dist_amount=0.3, portamento=0.05.
**Wobble Bass:** osc1_waveform=saw, osc2_waveform=square, lfo_rate=3.0, lfo_depth=0.7, lfo_target=filter_cutoff, filter_cutoff=1200, filter_resonance=0.3.
**808 Kick Bass:** osc1_waveform=sine, osc1_pitch=-12, filter_env_target=pitch, filter_env_amount=0.4, filter_env_decay=0.05, filter_env_sustain=0, env_decay=0.8, env_sustain=0.15, dist_enabled=true, dist_amount=0.25.

### Common Mistakes
- polyphony > 1 causes muddiness from overlapping low notes
- filter_cutoff too high loses warmth; too low loses presence
- Long release on bass = mud in a mix
- Forgetting portamento for acid/mono bass lines
)";

// The pad guide's five blueprints honour its critical ranges. Attacks run from 1 s (Strings Pad)
// to 3.5 s (Dark Ambient Pad) and releases from 3 to 8 s, and every blueprint sets polyphony=8 and
// reverb_enabled=true. Width comes from opposed osc1/osc2 detune in Warm Analog and Strings, and
// from unison voices in Shimmering. Evolving Pad is the only one whose LFO targets osc_mix.
const char* const padGuide = R"(## Pad Sound Design Guide
Critical: slow attack (env_attack 1-4 s), high sustain (env_sustain 0.8-1.0), long release (env_release 3-8 s), polyphony=8 for chords.
MUST SET: osc1_waveform, osc2_waveform, osc2_detune, filter_cutoff, env_attack, env_sustain, env_release, polyphony, reverb_enabled, reverb_mix, keyboard_octave (3-4), demo_sequence.

### Variant Blueprints
**Warm Analog Pad:** osc1_waveform=saw, osc2_waveform=saw, osc1_detune=-7, osc2_detune=7, osc_mix=0.5, filter_cutoff=1800, filter_resonance=0.15, env_attack=1.5, env_sustain=0.9, env_release=4, polyphony=8, chorus_enabled=true, chorus_rate=0.3, chorus_mix=0.4, reverb_enabled=true, reverb_size=0.7, reverb_mix=0.35.
**Shimmering Pad:** osc1_waveform=saw, osc2_waveform=triangle, osc2_pitch=12, filter_cutoff=4000, unison_voices=4, unison_detune=15, unison_spread=0.9, env_attack=2, env_sustain=0.85, env_release=5, polyphony=8, delay_enabled=true, delay_time=0.45, delay_feedback=0.4, delay_mix=0.25, reverb_enabled=true, reverb_size=0.9, reverb_mix=0.45.
**Dark Ambient Pad:** osc1_waveform=triangle, osc2_waveform=saw, osc2_pitch=-12, filter_cutoff=700, filter_resonance=0.3, lfo_rate=0.15, lfo_depth=0.25, lfo_target=filter_cutoff, env_attack=3.5, env_sustain=1.0, env_release=8, polyphony=8, reverb_enabled=true, reverb_size=0.95, reverb_damping=0.7, reverb_mix=0.5.
**Strings Pad:** osc1_waveform=saw, osc2_waveform=saw, osc1_detune=-5, osc2_detune=6, filter_cutoff=2500, env_attack=1, env_sustain=0.85, env_release=3, velocity_to_amp=0.3, lfo_rate=5, lfo_depth=0.05, lfo_target=pitch, polyphony=8, reverb_enabled=true, reverb_mix=0.3.
**Evolving Pad:** osc1_waveform=saw, osc2_waveform=square, pulse_width=0.3, filter_cutoff=1200, filter_env_amount=0.3, filter_env_attack=4, filter_env_decay=5, filter_env_sustain=0.5, lfo_rate=0.1, lfo_depth=0.3, lfo_target=osc_mix, env_attack=2.5, env_sustain=0.9, env_release=6, polyphony=8, chorus_enabled=true, chorus_rate=0.25, reverb_enabled=true, reverb_mix=0.4.

### Common Mistakes
- A short attack turns a pad into an organ stab
- Low sustain lets chords fade while the keys are held
- A wide-open cutoff makes the pad fight leads and vocals
- polyphony=1 cuts chords down to single notes
)";

// Each of the four lead blueprints keeps to the critical line's numbers. All use polyphony=1, with
// cutoffs from 4200 to 7000, portamento from 0.04 to 0.1 and attacks of 0.01-0.02. Soft Lead's
// pitch vibrato depth of 0.08 sits under the 0.15 ceiling the mistakes section gives, and Supersaw
// Lead alone uses seven unison voices.
const char* const leadGuide = R"(## Lead Sound Design Guide
Critical: polyphony=1 (mono), fast attack (env_attack 0.01-0.02), filter_cutoff above 4000 so it cuts through, portamento 0.03-0.1 for legato glides.
MUST SET: osc1_waveform, osc2_waveform, filter_cutoff, env_attack, env_sustain, env_release, polyphony, portamento, keyboard_octave (4-5), demo_sequence.

### Variant Blueprints
**Classic Mono Lead:** osc1_waveform=saw, osc2_waveform=square, osc2_detune=6, osc_mix=0.4, filter_cutoff=4500, filter_resonance=0.25, filter_env_amount=0.25, filter_env_decay=0.3, env_attack=0.01, env_sustain=0.8, env_release=0.25, polyphony=1, portamento=0.06, delay_enabled=true, delay_time=0.375, delay_feedback=0.3, delay_mix=0.2.
**Supersaw Lead:** osc1_waveform=saw, osc2_waveform=saw, osc2_pitch=12, unison_voices=7, unison_detune=25, unison_spread=0.8, filter_cutoff=7000, env_attack=0.015, env_sustain=0.9, env_release=0.4, polyphony=1, portamento=0.04, reverb_enabled=true, reverb_size=0.6, reverb_mix=0.25.
**Acid Lead:** osc1_waveform=saw, osc_mix=0.1, filter_cutoff=4200, filter_resonance=0.65, filter_drive=0.4, filter_env_amount=0.5, filter_env_decay=0.2, filter_env_sustain=0.1, env_attack=0.01, env_sustain=0.7, polyphony=1, portamento=0.08, dist_enabled=true, dist_amount=0.3.
**Soft Lead:** osc1_waveform=triangle, osc2_waveform=sine, osc2_pitch=12, osc_mix=0.3, filter_cutoff=5000, env_attack=0.02, env_sustain=0.85, env_release=0.5, lfo_rate=5.5, lfo_depth=0.08, lfo_target=pitch, velocity_to_amp=0.5, polyphony=1, portamento=0.1, chorus_enabled=true, chorus_rate=0.6, chorus_mix=0.3, reverb_enabled=true, reverb_mix=0.3.

### Common Mistakes
- polyphony > 1 loses the legato glide and smears fast lines
- A dark cutoff buries the lead under pads and bass
- Heavy unison detune sounds out of tune on held notes
- Vibrato deeper than lfo_depth=0.15 on pitch sounds seasick
)";

// The pluck guide makes the filter envelope the defining move: amount 0.3-0.7 with a fast decay,
// which its mistakes section caps at 0.5 s. The three blueprints fit, with amounts of 0.5, 0.3 and
// 0.6, decays of 0.18, 0.4 and 0.12 s, and env_sustain=0 with env_attack=0.001 in each. Like the
// arp and fx lists, its MUST SET list leaves polyphony out.
const char* const pluckGuide = R"(## Pluck Sound Design Guide
Critical: instant attack (env_attack=0.001), env_sustain=0 so every note dies away, and the filter envelope is essential: filter_env_amount 0.3-0.7 with a fast filter_env_decay makes the pluck.
MUST SET: osc1_waveform, filter_cutoff, filter_env_amount, filter_env_decay, filter_env_sustain, env_attack, env_decay, env_sustain, env_release, keyboard_octave (4-5), demo_sequence.

### Variant Blueprints
**Basic Pluck:** osc1_waveform=saw, osc2_waveform=square, osc2_detune=5, filter_cutoff=2000, filter_env_amount=0.5, filter_env_attack=0.001, filter_env_decay=0.18, filter_env_sustain=0, env_attack=0.001, env_decay=0.35, env_sustain=0, env_release=0.3, velocity_to_filter=0.4, delay_enabled=true, delay_time=0.375, delay_feedback=0.35, delay_mix=0.25.
**Bell Pluck:** osc1_waveform=sine, osc2_waveform=triangle, osc2_pitch=19, osc_mix=0.35, filter_cutoff=6000, filter_env_amount=0.3, filter_env_decay=0.4, filter_env_sustain=0, env_attack=0.001, env_decay=1.2, env_sustain=0, env_release=1.5, reverb_enabled=true, reverb_size=0.6, reverb_mix=0.3.
**Crystal Pluck:** osc1_waveform=square, pulse_width=0.25, osc2_waveform=sine, osc2_pitch=12, filter_cutoff=3500, filter_resonance=0.35, filter_env_amount=0.6, filter_env_decay=0.12, filter_env_sustain=0, env_attack=0.001, env_decay=0.25, env_sustain=0, env_release=0.4, unison_voices=2, unison_detune=8, delay_enabled=true, delay_time=0.25, delay_feedback=0.45, delay_mix=0.3, reverb_enabled=true, reverb_mix=0.25.

### Common Mistakes
- env_sustain above 0 turns a pluck into a held note
- Without a filter envelope the attack has no snap
- A filter_env_decay over 0.5 s sounds like a sweep, not a pluck
- Long release plus heavy delay feedback smears fast patterns
)";

// The arp guide treats delay as essential, and all four delay settings sit in its MUST SET list.
// Each of the three blueprints enables delay with a time inside the stated 0.1-0.5 s window (0.34,
// 0.33 and 0.5 s). Feedback runs from 0.35 to 0.55, below the 0.7 at which the mistakes section
// warns of a wall of echoes. Techno Arp alone sets env_sustain=0; the others keep a little
// sustain.
const char* const arpGuide = R"(## Arp Sound Design Guide
Critical: instant attack (env_attack=0.001) so sixteenth notes speak, short decay, and delay is essential: an echo in time (delay_time 0.1-0.5 s) turns a plain pattern into a groove.
MUST SET: osc1_waveform, filter_cutoff, filter_env_amount, env_attack, env_decay, env_sustain, env_release, delay_enabled, delay_time, delay_feedback, delay_mix, keyboard_octave (4-5), demo_sequence.

### Variant Blueprints
**Classic Arp:** osc1_waveform=saw, osc2_waveform=square, osc2_pitch=12, osc_mix=0.35, filter_cutoff=2200, filter_resonance=0.3, filter_env_amount=0.4, filter_env_decay=0.15, filter_env_sustain=0.1, env_attack=0.001, env_decay=0.2, env_sustain=0.3, env_release=0.15, delay_enabled=true, delay_time=0.34, delay_feedback=0.35, delay_mix=0.25.
**Techno Arp:** osc1_waveform=square, pulse_width=0.35, filter_cutoff=1200, filter_resonance=0.55, filter_drive=0.3, filter_env_amount=0.5, filter_env_decay=0.1, filter_env_sustain=0, env_attack=0.001, env_decay=0.15, env_sustain=0, env_release=0.1, lfo_rate=0.2, lfo_depth=0.3, lfo_target=filter_cutoff, delay_enabled=true, delay_time=0.33, delay_feedback=0.4, delay_mix=0.2.
**Ambient Arp:** osc1_waveform=triangle, osc2_waveform=sine, osc2_pitch=12, filter_cutoff=3000, env_attack=0.001, env_decay=0.6, env_sustain=0.2, env_release=1.2, delay_enabled=true, delay_time=0.5, delay_feedback=0.55, delay_mix=0.35, reverb_enabled=true, reverb_size=0.85, reverb_mix=0.4.

### Common Mistakes
- A slow attack blurs fast notes into a wash
- A long release on sixteenths overlaps the notes and muddies the pattern
- delay_feedback above 0.7 builds a wall of echoes
- Too much reverb hides the rhythm
)";

// The keys guide centres on touch: velocity_to_amp 0.4-0.7 is the critical setting, and the three
// blueprints use 0.6, 0.4 and 0.7, all inside it. velocity_to_filter appears in this guide's MUST
// SET list only, and Rhodes and Clav set it. Clav is also the one blueprint here with
// filter_type=bandpass, and all three set polyphony=8 for chords.
const char* const keysGuide = R"(## Keys Sound Design Guide
Critical: velocity_to_amp 0.4-0.7 is essential, keys must answer the player's touch; fast attack (0.001-0.01), medium decay, sustain 0.3-0.7, polyphony=8 for chords.
MUST SET: osc1_waveform, osc2_waveform, filter_cutoff, env_attack, env_decay, env_sustain, env_release, velocity_to_amp, velocity_to_filter, polyphony, keyboard_octave (3-4), demo_sequence.

### Variant Blueprints
**Rhodes / Electric Piano:** osc1_waveform=sine, osc2_waveform=triangle, osc2_pitch=12, osc_mix=0.3, filter_cutoff=2500, env_attack=0.003, env_decay=1.2, env_sustain=0.35, env_release=0.5, velocity_to_amp=0.6, velocity_to_filter=0.4, polyphony=8, lfo_rate=4.5, lfo_depth=0.1, lfo_target=osc_mix, chorus_enabled=true, chorus_rate=0.5, chorus_mix=0.35.
**Organ:** osc1_waveform=sine, osc2_waveform=sine, osc2_pitch=12, osc_mix=0.45, filter_cutoff=5000, env_attack=0.005, env_decay=0.1, env_sustain=1.0, env_release=0.08, velocity_to_amp=0.4, polyphony=8, chorus_enabled=true, chorus_rate=0.8, chorus_depth=0.4, chorus_mix=0.4.
**Clav:** osc1_waveform=square, pulse_width=0.2, osc2_waveform=saw, osc_mix=0.3, filter_type=bandpass, filter_cutoff=1800, filter_resonance=0.35, filter_env_amount=0.4, filter_env_decay=0.15, filter_env_sustain=0, env_attack=0.001, env_decay=0.4, env_sustain=0.3, env_release=0.1, velocity_to_amp=0.7, velocity_to_filter=0.5, polyphony=8, dist_enabled=true, dist_amount=0.15.

### Common Mistakes
- velocity_to_amp=0 makes keys sound mechanical
- A long release blurs chord changes
- Heavy unison or chorus turns keys into a pad
- A bright, resonant filter makes electric pianos harsh
)";

// The fx guide asks for at least two enabled effects, and every blueprint has two or more. Texture
// enables chorus, delay and reverb, and the other four pair reverb with one of delay, chorus or
// distortion. It is the only guide with an everyday-sounds section, written as rules of thumb
// rather than recipes. That section refers to the LFO's pitch reach through the
// {{lfoPitchSemitones}} placeholder instead of a written number. Its pitch falls rely on a
// negative filter_env_amount, the only negative amount in any guide.
const char* const fxGuide = R"(## FX Sound Design Guide
Critical: extreme settings are the point (long envelopes, big filter and pitch moves, deep modulation), and at least 2 effects enabled.
MUST SET: osc1_waveform, noise_level, filter_cutoff, filter_env_amount, filter_env_target, lfo_rate, lfo_depth, lfo_target, env_attack, env_release, two or more of dist_enabled / chorus_enabled / delay_enabled / reverb_enabled, keyboard_octave (5-6), demo_sequence.

### Variant Blueprints
**Riser:** osc1_waveform=saw, noise_level=0.4, filter_type=bandpass, filter_cutoff=400, filter_resonance=0.5, filter_env_amount=0.9, filter_env_attack=8, filter_env_sustain=1.0, env_attack=4, env_sustain=1.0, env_release=2, unison_voices=5, unison_detune=30, delay_enabled=true, delay_time=0.25, delay_feedback=0.5, delay_mix=0.3, reverb_enabled=true, reverb_size=0.9, reverb_mix=0.45.
**Sweep:** osc1_waveform=saw, osc2_waveform=saw, osc2_detune=15, noise_level=0.2, filter_cutoff=300, filter_resonance=0.7, lfo_waveform=triangle, lfo_rate=0.2, lfo_depth=0.9, lfo_target=filter_cutoff, env_attack=0.5, env_sustain=1.0, env_release=3, chorus_enabled=true, chorus_rate=0.3, reverb_enabled=true, reverb_mix=0.4.
**Impact:** osc1_waveform=sine, osc1_pitch=-12, noise_level=0.7, filter_cutoff=3000, filter_env_target=both, filter_env_amount=0.5, filter_env_decay=0.3, filter_env_sustain=0, env_attack=0.001, env_decay=1.5, env_sustain=0, env_release=2, dist_enabled=true, dist_amount=0.5, reverb_enabled=true, reverb_size=1.0, reverb_mix=0.5.
**Whoosh:** osc1_level=0, osc2_level=0, noise_level=1.0, filter_type=bandpass, filter_cutoff=600, filter_resonance=0.45, filter_env_amount=0.7, filter_env_attack=1.2, filter_env_decay=1.5, filter_env_sustain=0, env_attack=0.8, env_decay=1.5, env_sustain=0, env_release=1.5, delay_enabled=true, delay_time=0.3, delay_feedback=0.3, delay_mix=0.2, reverb_enabled=true, reverb_mix=0.4.
**Texture:** osc1_waveform=triangle, osc2_waveform=square, osc2_pitch=7, noise_level=0.25, filter_cutoff=1500, lfo_rate=0.3, lfo_depth=0.5, lfo_target=osc_mix, unison_voices=4, unison_detune=20, env_attack=2, env_sustain=0.9, env_release=6, chorus_enabled=true, chorus_rate=0.2, delay_enabled=true, delay_time=0.6, delay_feedback=0.5, delay_mix=0.3, reverb_enabled=true, reverb_size=0.95, reverb_mix=0.5.

### Everyday & Imitative Sounds (sirens, rings, weather, foley)
- Pitch falls (bombs, dropping objects, sad trombones): filter_env_target=pitch with a negative filter_env_amount (-0.2 to -0.5), filter_env_decay 0.5-2 s, filter_env_sustain=0.
- Sirens: lfo_target=pitch, lfo_depth=1.0 (the LFO bends at most {{lfoPitchSemitones}} semitones), lfo_waveform=triangle for a wail or square for a two-tone, lfo_rate 0.3-1 Hz (wail) or 2-4 Hz (yelp), polyphony=1. For a wider sweep, use a pitch envelope instead.
- Rings (phones, doorbells): osc1_waveform=sine, osc2_waveform=sine a few semitones apart (osc2_pitch 4 or 7), lfo_waveform=square on osc_mix at 10-20 Hz for the trill, env_sustain=1.0, play short notes.
- Pulsing (alarms, beeps, buzzers): lfo_waveform=square, lfo_depth=1.0, lfo_rate 2-8 Hz on osc_mix with osc2_level=0, so the sound gates on and off.
- Weather: rain is noise (noise_level=1.0, both oscillator levels 0) through filter_type=highpass at 3000-6000 Hz with reverb; wind is noise through filter_type=bandpass, resonance 0.5-0.7, with a slow LFO (0.1-0.3 Hz) on filter_cutoff; thunder is noise through a lowpass at 200-400 Hz with a long release (3-6 s) and distortion.
- Animals: chirps are short notes with filter_env_target=both and a quick positive amount; a meow is a bandpass sweep (filter_env_amount 0.5, filter_env_attack 0.2). Say the result is cartoon-like.
- Pass-bys (cars, jets): noise plus a saw, a filter envelope that rises for 1-2 s and falls for 1-2 s, and a little pitch LFO for the doppler bend.
- Mechanical buzz (engines, hum): saw or square in a low octave, filter_drive above 0.5, dist_enabled=true, lfo_rate 8-20 Hz on osc_mix or filter_cutoff for a rattle.

### Common Mistakes
- Timid settings: an effect sound needs movement you can hear across the room
- A single effect: sound effects live in space, use reverb plus delay or distortion
- A riser without a long attack or a slow filter envelope never rises
- A low keyboard_octave: sweeps and rings read best at 5-6
)";

// The percussion guide replaces Variant Blueprints with a pitch-drop explanation and eight
// Recipes, and adds a capability-honesty section. Its placeholders include arithmetic forms such
// as {{envelopePitchSemitones*0.3}} beside the plain one. Every recipe keeps the four critical
// values: polyphony=1, env_sustain=0, env_attack=0.001 and lfo_depth=0. The kick follows the
// technique text, with an amount of 0.4 within 0.3-0.5 and a decay of 0.05 within 0.03-0.08. The
// tom's 0.15 amount and 0.15 s decay fall inside the 0.1-0.2 given for toms. Names such as
// perc_kick appear only as text.
const char* const percussionGuide = R"(## Percussion Sound Design Guide
Critical: polyphony=1, env_sustain=0, env_attack=0.001, lfo_depth=0. A drum is a short decay: body from a pitched oscillator, snap from noise.
MUST SET: osc1_waveform, noise_level, filter_type, filter_cutoff, filter_env_target, filter_env_amount, filter_env_decay, filter_env_sustain, env_attack, env_decay, env_sustain, env_release, polyphony, lfo_depth, keyboard_octave (1-2 for kicks and toms, 5-6 for hats and cymbals), demo_sequence.

### The Pitch-Drop Technique (kicks & toms)
Set filter_env_target=pitch and the mod envelope bends pitch, up to {{envelopePitchSemitones}} semitones at filter_env_amount=1.0. A kick starts high and falls fast: filter_env_amount 0.3-0.5 (about {{envelopePitchSemitones*0.3}}-{{envelopePitchSemitones*0.5}} semitones), filter_env_attack=0.001, filter_env_decay 0.03-0.08, filter_env_sustain=0, on a sine. Toms drop less (0.1-0.2) and more slowly (0.1-0.2 s).

### Recipes
**Kick (played on C, like perc_kick):** osc1_waveform=sine, osc_mix=0, noise_level=0.05, filter_cutoff=800, filter_env_target=pitch, filter_env_amount=0.4, filter_env_attack=0.001, filter_env_decay=0.05, filter_env_sustain=0, env_attack=0.001, env_decay=0.4, env_sustain=0, env_release=0.1, polyphony=1, lfo_depth=0, dist_enabled=true, dist_amount=0.2.
**Snare (played on D, like perc_snare):** osc1_waveform=triangle, osc_mix=0, noise_level=0.75, filter_cutoff=6000, filter_env_target=pitch, filter_env_amount=0.15, filter_env_attack=0.001, filter_env_decay=0.03, filter_env_sustain=0, env_attack=0.001, env_decay=0.18, env_sustain=0, env_release=0.12, polyphony=1, lfo_depth=0, reverb_enabled=true, reverb_size=0.3, reverb_mix=0.15.
**Hi-Hat closed (played on C, like perc_hihat):** osc1_level=0, osc2_level=0, noise_level=1.0, filter_type=highpass, filter_cutoff=8000, filter_resonance=0.2, env_attack=0.001, env_decay=0.05, env_sustain=0, env_release=0.03, velocity_to_amp=0.5, polyphony=1, lfo_depth=0.
**Tom (played on G, lower notes for floor toms):** osc1_waveform=sine, osc_mix=0, noise_level=0.1, filter_cutoff=2000, filter_env_target=pitch, filter_env_amount=0.15, filter_env_attack=0.001, filter_env_decay=0.15, filter_env_sustain=0, env_attack=0.001, env_decay=0.5, env_sustain=0, env_release=0.2, polyphony=1, lfo_depth=0.
**Clap (played on D):** osc1_level=0, osc2_level=0, noise_level=1.0, filter_type=bandpass, filter_cutoff=1500, filter_resonance=0.3, env_attack=0.001, env_decay=0.2, env_sustain=0, env_release=0.15, polyphony=1, lfo_depth=0, reverb_enabled=true, reverb_size=0.4, reverb_mix=0.25.
**Cowbell (played on C#):** osc1_waveform=square, osc2_waveform=square, osc2_pitch=7, osc_mix=0.5, filter_type=bandpass, filter_cutoff=2500, filter_resonance=0.4, env_attack=0.001, env_decay=0.3, env_sustain=0, env_release=0.1, polyphony=1, lfo_depth=0.
**Shaker (played on C, like perc_hihat):** osc1_level=0, osc2_level=0, noise_level=0.8, filter_type=bandpass, filter_cutoff=6000, env_attack=0.001, env_decay=0.12, env_sustain=0, env_release=0.08, velocity_to_amp=0.6, polyphony=1, lfo_depth=0.
**Cymbal/crash (played on C):** osc1_level=0, osc2_level=0, noise_level=1.0, filter_type=highpass, filter_cutoff=5000, filter_resonance=0.1, env_attack=0.001, env_decay=2.5, env_sustain=0, env_release=2, polyphony=1, lfo_depth=0, reverb_enabled=true, reverb_size=0.7, reverb_mix=0.3.

### Common Mistakes
- env_sustain above 0 makes a drum drone while the key is held
- lfo_depth above 0 makes every hit sound different
- polyphony above 1 lets long tails pile up
- A kick without a pitch drop is just a sine beep

### Capability honesty
This synth has no samples: its drums are built from oscillators and noise, so they sound like classic analog drum machines, not recorded kits. Say so when the user expects realism, and make the closest analog version.
)";

// The generic guide has none of the class skeleton: no MUST SET line, blueprints or mistakes, only
// a checklist of areas and a target of 30-45 parameters. It is not in the table, so it is reached
// only through the fallback in classGuide.
const char* const genericGuide = R"(## Sound Design Guide (Generic)
Set all relevant parameters for a professional-quality patch.
Consider: oscillator waveforms and mix, filter type/cutoff/resonance, both envelopes (amp and filter), LFO modulation, effects chain, polyphony, velocity sensitivity, and keyboard_octave.
A professional patch typically sets 30-45 parameters.
)";

// Holds two pointers to string literals with static storage, so the table owns nothing and the
// pointers stay valid for the program's lifetime. soundClass is the exact text a caller must pass.
struct ClassGuide
{
    const char* soundClass;
    const char* text;
};

// Eight entries, one per class with a dedicated guide. The scan returns the first match, so a
// second entry with an existing class name would never be reached. A request for "generic" finds
// no entry here and still gets the generic text through the fallback.
const ClassGuide guides[] = {
    { "bass", bassGuide }, { "pad", padGuide },   { "lead", leadGuide }, { "pluck", pluckGuide },
    { "arp", arpGuide },   { "keys", keysGuide }, { "fx", fxGuide },     { "percussion", percussionGuide },
};
} // namespace

namespace PromptTexts
{
// The comparison is a juce::String against a C string, exact and case-sensitive. "pad" returns the
// pad guide, while "Pad", " pad" or "pads" fall through to the generic one, so callers must pass
// the class name in the lower-case form the table uses.
juce::String classGuide (const juce::String& soundClass)
{
    // A linear pass over eight entries. The matched literal is converted by utf8 before
    // withSoundRanges, the same order as the fallback, so placeholders in every guide get
    // identical handling.
    for (auto& guide : guides)
        if (soundClass == guide.soundClass)
            return withSoundRanges (utf8 (guide.text));
    // Reached for an empty class name and for any name outside the table, so the function never
    // returns without a guide.
    return withSoundRanges (utf8 (genericGuide));
}
} // namespace PromptTexts
