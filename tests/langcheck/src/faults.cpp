// Fixture for the language check: each line below is one fault it must report.
void Faults() {
  snprintf(text, sizeof text, LangText("2"), 1, 2);       // a language text as a printf format
  std::snprintf(text, 10, "%s", LangText("1"));           // allowed: the text is a value
  FormatText(LangText("2"), {1});                         // too few values
  FormatText(LangText("3"), {"a", "b"});                  // too many values
  FormatText(LangText("2"), {"text", 2});                 // a text where a number goes
  FormatText(Lang("3").c_str(), {path});                  // right
  LangText("77");                                         // missing key
}
