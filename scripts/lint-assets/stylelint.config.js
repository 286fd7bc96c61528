// The shell's sheet, by the standard rules; the sheet writes currentColor as CSS names it.
export default {
  extends: ["stylelint-config-standard"],
  rules: {
    "value-keyword-case": ["lower", { camelCaseSvgKeywords: true }],
  },
};
