#!/usr/bin/env python3
"""Writes orvel-html/src/data/typed_tables.cpp: the typed HTML element table,
the attribute table with the value type of each attribute, the keyword lists
and the pool of member types those value types refer to.

The data below is the source; the C++ file is generated from it and committed.
It writes typed_tables.cpp and typed_table_sizes.h; run from the
repository root:

    python3 tools/html-typed-tables/make_tables.py orvel-html/src/data

The script checks what the C++ code relies on: 112 tags in byte order, the
globals first, every attribute of a tag covered by exactly one entry, names
valid for interning.
"""

import os
import sys

# ---- Value types ----
# A fixed kind is its name; the three kinds with parameters are tuples:
#   ("kw", [keywords] or "list name"), ("any", [members]),
#   ("list", separator, single item allowed, item).

TARGETS = ("kw", ["_blank", "_self", "_parent", "_top"])
TARGET_OR_STR = ("any", [TARGETS, "AnyString"])
STR_LIST_SPACE = ("list", " ", True, "AnyString")
DATE_OR_NUMBER = ("any", ["AnyString", "AnyNumber", "DateOrTime"])
FORM_METHODS = ("kw", ["GET", "POST", "dialog"])
FORM_ENCTYPES = ("kw", ["application/x-www-form-urlencoded", "multipart/form-data", "text/plain"])
UTF8 = ("kw", ["utf-8"])
SIZES = ("list", ",", False, "SizesEntry")
SRCSET = ("list", ",", False, "SrcsetCandidate")

LONG_LISTS = {
    "request destinations": [
        "audio", "audioworklet", "document", "embed", "font", "frame", "iframe", "image", "json",
        "manifest", "object", "paintworklet", "report", "script", "serviceworker",
        "sharedworker", "style", "track", "video", "webidentity", "worker", "xslt"],
    "autofill tokens": [
        "shipping", "billing", "name", "honorific-prefix", "given-name", "additional-name",
        "family-name", "honorific-suffix", "nickname", "username", "new-password",
        "current-password", "one-time-code", "organization-title", "organization",
        "street-address", "address-line1", "address-line2", "address-line3", "address-level4",
        "address-level3", "address-level2", "address-level1", "country", "country-name",
        "postal-code", "cc-name", "cc-given-name", "cc-additional-name", "cc-family-name",
        "cc-number", "cc-exp", "cc-exp-month", "cc-exp-year", "cc-csc", "cc-type",
        "transaction-currency", "transaction-amount", "language", "bday", "bday-day",
        "bday-month", "bday-year", "sex", "url", "photo", "home", "work", "mobile", "fax",
        "pager", "tel", "tel-country-code", "tel-national", "tel-area-code", "tel-local",
        "tel-local-prefix", "tel-local-suffix", "tel-extension", "email", "impp"],
    "link types": [
        "alternate", "canonical", "author", "bookmark", "dns-prefetch", "expect", "external",
        "help", "icon", "manifest", "modulepreload", "license", "next", "nofollow", "noopener",
        "noreferrer", "opener", "pingback", "preconnect", "prefetch", "preload", "prev",
        "privacy-policy", "search", "stylesheet", "tag", "terms-of-service"],
    "sandbox tokens": [
        "allow-downloads", "allow-forms", "allow-modals", "allow-orientation-lock",
        "allow-pointer-lock", "allow-popups", "allow-popups-to-escape-sandbox",
        "allow-presentation", "allow-same-origin", "allow-scripts", "allow-top-navigation",
        "allow-top-navigation-by-user-activation", "allow-top-navigation-to-custom-protocols"],
    "input types": [
        "hidden", "text", "search", "tel", "url", "email", "password", "date", "month", "week",
        "time", "datetime-local", "number", "range", "color", "checkbox", "radio", "file",
        "submit", "image", "reset", "button"],
}

# The ARIA roles with one sentence each, in table order.
ROLES = [
    ("alert", "A type of live region with important, and usually time-sensitive, information. See related alertdialog and status."),
    ("alertdialog", "A type of dialog that contains an alert message, where initial focus goes to an element within the dialog."),
    ("application", "A structure containing one or more focusable elements requiring user input, such as keyboard or gesture events, that do not follow a standard interaction pattern supported by a widget role."),
    ("article", "A section of a page that consists of a composition that forms an independent part of a document, page, or site."),
    ("banner", "A landmark that contains mostly site-oriented content, rather than page-specific content."),
    ("button", "An input that allows for user-triggered actions when clicked or pressed."),
    ("cell", "A cell in a tabular container."),
    ("checkbox", "A checkable input that has three possible values: true, false, or mixed."),
    ("columnheader", "A cell containing header information for a column."),
    ("combobox", "An input that controls another element, such as a listbox or grid, that can dynamically pop up to help the user set the value of the input."),
    ("command", "A form of widget that performs an action but does not receive input data."),
    ("complementary", "A landmark that is designed to be complementary to the main content that it is a sibling to, or a direct descendant of."),
    ("composite", "A widget that may contain navigable descendants or owned children."),
    ("contentinfo", "A landmark that contains information about the parent document."),
    ("definition", "A definition of a term or concept."),
    ("dialog", "A descendant window of the primary window of a web application."),
    ("directory", "A list of references to members of a group, such as a static table of contents."),
    ("document", "An element containing content that assistive technology users may want to browse in a reading mode."),
    ("feed", "A scrollable list of articles where scrolling may cause articles to be added to or removed from either end of the list."),
    ("figure", "A perceivable section of content that typically contains a graphical document, images, media player, code snippets, or example text."),
    ("form", "A landmark region that contains a collection of items and objects that, as a whole, combine to create a form."),
    ("grid", "A composite widget containing a collection of one or more rows with one or more cells where some or all cells in the grid are focusable."),
    ("gridcell", "A cell in a grid or treegrid."),
    ("group", "A set of user interface objects that is not intended to be included in a page summary or table of contents by assistive technologies."),
    ("heading", "A heading for a section of the page."),
    ("img", "A container for a collection of elements that form an image."),
    ("input", "A generic type of widget that allows user input."),
    ("landmark", "A perceivable section containing content that is relevant to a specific, author-specified purpose and sufficiently important that users will likely want to be able to navigate to the section easily."),
    ("link", "An interactive reference to an internal or external resource that, when activated, causes the user agent to navigate to that resource."),
    ("list", "A section containing listitem elements."),
    ("listbox", "A widget that allows the user to select one or more items from a list of choices."),
    ("listitem", "A single item in a list or directory."),
    ("log", "A type of live region where new information is added in meaningful order and old information may disappear."),
    ("main", "A landmark containing the main content of a document."),
    ("marquee", "A type of live region where non-essential information changes frequently."),
    ("math", "Content that represents a mathematical expression."),
    ("menu", "A type of widget that offers a list of choices to the user."),
    ("menubar", "A presentation of menu that usually remains visible and is usually presented horizontally."),
    ("menuitem", "An option in a set of choices contained by a menu or menubar."),
    ("menuitemcheckbox", "A menuitem with a checkable state whose possible values are true, false, or mixed."),
    ("menuitemradio", "A checkable menuitem in a set of elements with the same role, only one of which can be checked at a time."),
    ("navigation", "A landmark containing a collection of navigational elements (usually links) for navigating the document or related documents."),
    ("note", "A section whose content is parenthetic or ancillary to the main content of the resource."),
    ("option", "A selectable item in a select list."),
    ("presentation", "An element whose implicit native role semantics will not be mapped to the accessibility API."),
    ("progressbar", "An element that displays the progress status for tasks that take a long time."),
    ("radio", "A checkable input in a group of elements with the same role, only one of which can be checked at a time."),
    ("radiogroup", "A group of radio buttons."),
    ("range", "An element representing a range of values."),
    ("region", "A landmark containing content that is relevant to a specific, author-specified purpose and sufficiently important that users will likely want to be able to navigate to the section easily and to have it listed in a summary of the page."),
    ("roletype", "The base role from which all other roles inherit."),
    ("row", "A row of cells in a tabular container."),
    ("rowgroup", "A structure containing one or more row elements in a tabular container."),
    ("rowheader", "A cell containing header information for a row."),
    ("scrollbar", "A graphical object that controls the scrolling of content within a viewing area, regardless of whether the content is fully displayed within the viewing area."),
    ("search", "A landmark region that contains a collection of items and objects that, as a whole, combine to create a search facility."),
    ("searchbox", "A type of textbox intended for specifying search criteria."),
    ("section", "A renderable structural containment unit on a page or in an application."),
    ("sectionhead", "A structure that labels or summarizes the topic of its related section."),
    ("select", "A form widget that allows the user to make selections from a set of choices."),
    ("separator", "A divider that separates and distinguishes sections of content or groups of menuitems."),
    ("slider", "An input where the user selects a value from within a given range."),
    ("spinbutton", "A form of range that expects the user to select from among discrete choices."),
    ("status", "A type of live region whose content is advisory information for the user but is not important enough to justify an alert, often but not necessarily presented as a status bar."),
    ("structure", "A document structural element."),
    ("switch", "A type of checkbox that represents on/off values, as opposed to checked/unchecked values."),
    ("tab", "A grouping label providing a mechanism for selecting the tab content that is to be rendered to the user."),
    ("table", "A section containing data arranged in rows and columns."),
    ("tablist", "A list of tab elements, which are references to tabpanel elements."),
    ("tabpanel", "A container for the resources associated with a tab, where each tab is contained in a tablist."),
    ("term", "A word or phrase with an optional corresponding definition."),
    ("textbox", "A type of input that allows free-form text as its value."),
    ("timer", "A type of live region containing a numerical counter which indicates an amount of elapsed time from a start point, or the time remaining until an end point."),
    ("toolbar", "A collection of commonly used function buttons or controls represented in compact visual form."),
    ("tooltip", "A contextual popup that displays a description for an element."),
    ("tree", "A widget that allows the user to select one or more items from a hierarchically organized collection."),
    ("treegrid", "A grid whose rows can be expanded and collapsed in the same manner as for a tree."),
    ("treeitem", "An item in a tree."),
    ("widget", "An interactive component of a graphical user interface."),
    ("window", "A browser or application window."),
]

# ---- Global attributes, in table order ----

GLOBALS = [
    ("accesskey", ("list", " ", True, "OneCharacter"),
     "Keyboard shortcut to activate or focus element. Expects a single-codepoint string or an array thereof."),
    ("aria-activedescendant", "AnyString", "Identifies the currently active element when focus is on a composite widget, combobox, textbox, group, or application."),
    ("aria-atomic", "BoolToTrueFalse", "Indicates whether assistive technologies will present all, or only parts of, the changed region based on the change notifications defined by the aria-relevant attribute."),
    ("aria-autocomplete", ("any", ["NoneToNoneWord", ("kw", ["inline", "list", "both"])]), "Indicates whether inputting text could trigger display of one or more predictions of the user's intended value and specifies how predictions would be presented if they are made."),
    ("aria-busy", "BoolToTrueFalse", "Indicates an element is being modified and that assistive technologies may want to wait until the modifications are complete before exposing them to the user."),
    ("aria-checked", ("any", ["BoolToTrueFalse", ("kw", ["mixed"])]), "Indicates the current checked state of checkboxes, radio buttons, and other widgets."),
    ("aria-colcount", "AnyInteger", "Defines the total number of columns in a table, grid, or treegrid."),
    ("aria-colindex", "AnyInteger", "Defines an element's column index or position with respect to the total number of columns within a table, grid, or treegrid."),
    ("aria-colspan", "AnyInteger", "Defines the number of columns spanned by a cell or gridcell within a table, grid, or treegrid."),
    ("aria-controls", STR_LIST_SPACE, "Identifies the element (or elements) whose contents or presence are controlled by the current element."),
    ("aria-current", ("any", ["BoolToTrueFalse", ("kw", ["page", "step", "location", "date", "time"])]), "Indicates the element that represents the current item within a container or set of related elements."),
    ("aria-describedby", STR_LIST_SPACE, "Identifies the element (or elements) that describes the object."),
    ("aria-details", "AnyString", "Identifies the element that provides a detailed, extended description for the object."),
    ("aria-disabled", "BoolToTrueFalse", "Indicates that the element is perceivable but disabled, so it is not editable or otherwise operable."),
    ("aria-errormessage", "AnyString", "Identifies the element that provides an error message for an object."),
    ("aria-expanded", ("any", ["BoolToTrueFalse", "NoneToUndefinedWord"]), "Indicates whether a grouping element owned or controlled by this element is expanded or collapsed."),
    ("aria-flowto", STR_LIST_SPACE, "Identifies the next element (or elements) in an alternate reading order of content which, at the user's discretion, allows assistive technology to override the general default of reading in document source order."),
    ("aria-haspopup", ("any", ["BoolToTrueFalse", ("kw", ["menu", "listbox", "tree", "grid", "dialog"])]), "Indicates the availability and type of interactive popup element, such as menu or dialog, that can be triggered by an element."),
    ("aria-hidden", ("any", ["BoolToTrueFalse", "NoneToUndefinedWord"]), "Indicates whether the element is exposed to an accessibility API."),
    ("aria-invalid", ("any", ["BoolToTrueFalse", ("kw", ["grammar", "spelling"])]), "Indicates the entered value does not conform to the format expected by the application."),
    ("aria-keyshortcuts", "AnyString", "Indicates keyboard shortcuts that an author has implemented to activate or give focus to an element."),
    ("aria-label", "AnyString", "Defines a string value that labels the current element."),
    ("aria-labelledby", STR_LIST_SPACE, "Identifies the element (or elements) that labels the current element."),
    ("aria-level", "AnyInteger", "Defines the hierarchical level of an element within a structure."),
    ("aria-live", ("kw", ["assertive", "off", "polite"]), "Indicates that an element will be updated, and describes the types of updates the user agents, assistive technologies, and user can expect from the live region."),
    ("aria-modal", "BoolToTrueFalse", "Indicates whether an element is modal when displayed."),
    ("aria-multiline", "BoolToTrueFalse", "Indicates whether a text box accepts multiple lines of input or only a single line."),
    ("aria-multiselectable", "BoolToTrueFalse", "Indicates that the user may select more than one item from the current selectable descendants."),
    ("aria-orientation", ("kw", ["horizontal", "undefined", "vertical"]), "Indicates whether the element's orientation is horizontal, vertical, or unknown or ambiguous."),
    ("aria-owns", STR_LIST_SPACE, "Identifies an element (or elements) in order to define a visual, functional, or contextual relationship between a parent and its child elements when the DOM hierarchy cannot be used to represent the relationship."),
    ("aria-placeholder", "AnyString", "Defines a short hint (a word or short phrase) intended to help the user with data entry when a form control has no value."),
    ("aria-posinset", "AnyInteger", "Defines an element's number or position in the current set of listitems or treeitems."),
    ("aria-pressed", ("any", ["BoolToTrueFalse", ("kw", ["mixed"])]), "Indicates the current pressed state of toggle buttons."),
    ("aria-readonly", "BoolToTrueFalse", "Indicates that the element is not editable, but is otherwise operable."),
    ("aria-relevant", ("list", " ", True, ("kw", ["additions", "additions text", "all", "removals", "text"])), "Indicates what notifications the user agent will trigger when the accessibility tree within a live region is modified."),
    ("aria-required", "BoolToTrueFalse", "Indicates that user input is required on the element before a form may be submitted."),
    ("aria-roledescription", "AnyString", "Defines a human-readable, author-localized description for the role of an element."),
    ("aria-rowcount", "AnyInteger", "Defines the total number of rows in a table, grid, or treegrid."),
    ("aria-rowindex", "AnyInteger", "Defines an element's row index or position with respect to the total number of rows within a table, grid, or treegrid."),
    ("aria-rowspan", "AnyInteger", "Defines the number of rows spanned by a cell or gridcell within a table, grid, or treegrid."),
    ("aria-selected", ("any", ["BoolToTrueFalse", "NoneToUndefinedWord"]), "Indicates the current selected state of various widgets."),
    ("aria-setsize", "AnyInteger", "Defines the number of items in the current set of listitems or treeitems."),
    ("aria-sort", ("any", ["NoneToNoneWord", ("kw", ["ascending", "descending", "other"])]), "Indicates if items in a table or grid are sorted in ascending or descending order."),
    ("aria-valuemax", "AnyNumber", "Defines the maximum allowed value for a range widget."),
    ("aria-valuemin", "AnyNumber", "Defines the minimum allowed value for a range widget."),
    ("aria-valuenow", "AnyNumber", "Defines the current value for a range widget."),
    ("aria-valuetext", "AnyString", "Defines the human-readable text alternative of aria-valuenow for a range widget."),
    ("autocapitalize", ("any", ["BoolToOnOff", "NoneToNoneWord", ("kw", ["sentences", "words", "characters"])]), "Recommended autocapitalization behavior for supported input methods."),
    ("autocorrect", "BoolToOnOff", "Recommended autocorrection behavior for supported input methods."),
    ("autofocus", "PresentIfTrue", "Automatically focus the element when the page is loaded."),
    ("class", STR_LIST_SPACE, "Classes to which the element belongs."),
    ("contenteditable", ("any", ["BoolToTrueFalse", ("kw", ["plaintext-only"])]), "Whether the element is editable."),
    ("dir", ("any", ["DirectionLtrRtl", "AutoToAutoWord"]), "The text directionality of the element."),
    ("draggable", "BoolToTrueFalse", "Whether the element is draggable."),
    ("enterkeyhint", ("kw", ["enter", "done", "go", "next", "previous", "search", "send"]), "Hint for selecting an enter key action."),
    ("hidden", ("any", ["PresentIfTrue", ("kw", ["until-found"])]), "Whether the element is relevant."),
    ("id", "AnyString", "The element's ID."),
    ("inert", "PresentIfTrue", "Whether the element is inert."),
    ("inputmode", ("any", ["NoneToNoneWord", ("kw", ["text", "tel", "email", "url", "numeric", "decimal", "search"])]), "Hint for selecting an input modality."),
    ("is", "AnyString", "Creates a customized built-in element."),
    ("itemid", "AnyString", "Global identifier for a microdata item."),
    ("itemprop", STR_LIST_SPACE, "Property names of a microdata item."),
    ("itemref", STR_LIST_SPACE, "Referenced elements."),
    ("itemscope", "PresentIfTrue", "Introduces a microdata item."),
    ("itemtype", STR_LIST_SPACE, "Item types of a microdata item."),
    ("lang", ("any", ["AnyString", "NoneToEmpty"]), "Language of the element."),
    ("nonce", "AnyString", "Cryptographic nonce used in Content Security Policy checks."),
    ("popover", ("any", ["AutoToAutoWord", ("kw", ["manual"])]), "Makes the element a popover element."),
    ("role", ("any", ["NoneToNoneWord", ("kw", "ARIA roles")]), "The ARIA role of the element, which tells assistive technologies what kind of element it is."),
    ("slot", "AnyString", "The element's desired slot."),
    ("spellcheck", "BoolToTrueFalse", "Whether the element is to have its spelling and grammar checked."),
    ("style", "AnyString", "Presentational and formatting instructions."),
    ("tabindex", "AnyInteger", "Whether the element is focusable and sequentially focusable, and the relative order of the element for the purposes of sequential focus navigation."),
    ("title", "AnyString", "Advisory information for the element."),
    ("translate", "BoolToYesNo", "Whether the element is to be translated when the page is localized."),
    ("writingsuggestions", "BoolToTrueFalse", "Whether the element can offer writing suggestions or not."),
]

# ---- Element-specific attributes: (name, elements, type, description) ----

SIZES_DOC = ("Image sizes for different page layouts{note}. Expects an array of dictionaries with the "
             "keys `condition` (string) and `size` (length).")
SRCSET_DOC = ("Images to use in different situations, e.g., high-resolution displays, small monitors, "
              "etc.{note} Expects an array of dictionaries with the keys `src` (string) and `width` "
              "(integer) or `density` (float).")
PRELOAD_NOTE = " (for rel=\"preload\")"

ATTRS = [
    ("abbr", ["th"], "AnyString", "Alternative label to use for the header cell when referencing the cell in other contexts."),
    ("accept", ["input"], ("list", ",", True, "AnyString"), "Hint for expected file type in file upload controls."),
    ("accept-charset", ["form"], UTF8, "Character encodings to use for form submission."),
    ("action", ["form"], "AnyString", "URL to use for form submission."),
    ("allow", ["iframe"], "AnyString", "Permissions policy to be applied to the iframe's contents."),
    ("allowfullscreen", ["iframe"], "PresentIfTrue", "Whether to allow the iframe's contents to use requestFullscreen()."),
    ("alpha", ["input"], "PresentIfTrue", "Allow the color's alpha component to be set."),
    ("alt", ["area", "img", "input"], "AnyString", "Replacement text for use when images are not available."),
    ("as", ["link"], ("kw", "request destinations"), "Potential destination for a preload request (for rel=\"preload\" and rel=\"modulepreload\")."),
    ("async", ["script"], "PresentIfTrue", "Execute script when available, without blocking while fetching."),
    ("autocomplete", ["form"], "BoolToOnOff", "Default setting for autofill feature for controls in the form."),
    ("autocomplete", ["input", "select", "textarea"], ("list", " ", True, ("kw", "autofill tokens")), "Hint for form autofill feature."),
    ("autoplay", ["audio", "video"], "PresentIfTrue", "Hint that the media resource can be started automatically when the page is loaded."),
    ("blocking", ["link", "script", "style"], ("list", " ", True, ("kw", ["render"])), "Whether the element is potentially render-blocking."),
    ("charset", ["meta"], UTF8, "Character encoding declaration."),
    ("checked", ["input"], "PresentIfTrue", "Whether the control is checked."),
    ("cite", ["blockquote", "del", "ins", "q"], "AnyString", "Link to the source of the quotation or more information about the edit."),
    ("colorspace", ["input"], ("kw", ["limited-srgb", "display-p3"]), "The color space of the serialized color."),
    ("cols", ["textarea"], "PositiveInteger", "Maximum number of characters per line."),
    ("colspan", ["td", "th"], "PositiveInteger", "Number of columns that the cell is to span."),
    ("command", ["button"], ("any", [("kw", ["toggle-popover", "show-popover", "hide-popover", "close", "request-close", "show-modal"]), "AnyString"]), "Indicates to the targeted element which action to take."),
    ("commandfor", ["button"], "AnyString", "Targets another element to be invoked."),
    ("content", ["meta"], "AnyString", "Value of the element."),
    ("controls", ["audio", "video"], "PresentIfTrue", "Show user agent controls."),
    ("coords", ["area"], ("list", ",", False, "AnyNumber"), "Coordinates for the shape to be created in an image map. Expects an array of floating point numbers."),
    ("crossorigin", ["audio", "img", "link", "script", "video"], ("kw", ["anonymous", "use-credentials"]), "How the element handles crossorigin requests."),
    ("data", ["object"], "AnyString", "Address of the resource."),
    ("datetime", ["del", "ins"], "DateOrTime", "Date and (optionally) time of the change."),
    ("datetime", ["time"], ("any", ["DurationText", "DateOrTime"]), "Machine-readable value."),
    ("decoding", ["img"], ("any", ["AutoToAutoWord", ("kw", ["sync", "async"])]), "Decoding hint to use when processing this image for presentation."),
    ("default", ["track"], "PresentIfTrue", "Enable the track if no other text track is more suitable."),
    ("defer", ["script"], "PresentIfTrue", "Defer script execution."),
    ("dirname", ["input", "textarea"], "AnyString", "Name of form control to use for sending the element's directionality in form submission."),
    ("disabled", ["button", "input", "optgroup", "option", "select", "textarea"], "PresentIfTrue", "Whether the form control is disabled."),
    ("disabled", ["fieldset"], "PresentIfTrue", "Whether the descendant form controls, except any inside legend, are disabled."),
    ("disabled", ["link"], "PresentIfTrue", "Whether the link is disabled."),
    ("download", ["a", "area"], "AnyString", "Whether to download the resource instead of navigating to it, and its filename if so."),
    ("enctype", ["form"], FORM_ENCTYPES, "Entry list encoding type to use for form submission."),
    ("fetchpriority", ["img", "link", "script"], ("any", ["AutoToAutoWord", ("kw", ["high", "low"])]), "Sets the priority for fetches initiated by the element."),
    ("for", ["label"], "AnyString", "Associate the label with form control."),
    ("for", ["output"], STR_LIST_SPACE, "Specifies controls from which the output was calculated."),
    ("form", ["button", "fieldset", "input", "object", "output", "select", "textarea"], "AnyString", "Associates the element with a form element."),
    ("formaction", ["button", "input"], "AnyString", "URL to use for form submission."),
    ("formenctype", ["button", "input"], FORM_ENCTYPES, "Entry list encoding type to use for form submission."),
    ("formmethod", ["button", "input"], FORM_METHODS, "Variant to use for form submission."),
    ("formnovalidate", ["button", "input"], "PresentIfTrue", "Bypass form control validation for form submission."),
    ("formtarget", ["button", "input"], TARGET_OR_STR, "Navigable for form submission."),
    ("headers", ["td", "th"], STR_LIST_SPACE, "The header cells for this cell."),
    ("height", ["canvas", "embed", "iframe", "img", "input", "object", "source", "video"], "NonNegativeInteger", "Vertical dimension."),
    ("high", ["meter"], "AnyNumber", "Low limit of high range."),
    ("href", ["a", "area", "link"], "AnyString", "Address of the hyperlink."),
    ("href", ["base"], "AnyString", "Document base URL."),
    ("hreflang", ["a", "link"], "AnyString", "Language of the linked resource."),
    ("http-equiv", ["meta"], ("kw", ["content-type", "default-style", "refresh", "x-ua-compatible", "content-security-policy"]), "Pragma directive."),
    ("imagesizes", ["link"], SIZES, SIZES_DOC.format(note=PRELOAD_NOTE)),
    ("imagesrcset", ["link"], SRCSET, SRCSET_DOC.format(note=PRELOAD_NOTE + ".")),
    ("integrity", ["link", "script"], "AnyString", "Integrity metadata used in Subresource Integrity checks."),
    ("ismap", ["img"], "PresentIfTrue", "Whether the image is a server-side image map."),
    ("kind", ["track"], ("kw", ["subtitles", "captions", "descriptions", "chapters", "metadata"]), "The type of text track."),
    ("label", ["optgroup", "option", "track"], "AnyString", "User-visible label."),
    ("list", ["input"], "AnyString", "List of autocomplete options."),
    ("loading", ["iframe", "img"], ("kw", ["lazy", "eager"]), "Used when determining loading deferral."),
    ("loop", ["audio", "video"], "PresentIfTrue", "Whether to loop the media resource."),
    ("low", ["meter"], "AnyNumber", "High limit of low range."),
    ("max", ["input"], DATE_OR_NUMBER, "Maximum value."),
    ("max", ["meter", "progress"], "AnyNumber", "Upper bound of range."),
    ("maxlength", ["input", "textarea"], "NonNegativeInteger", "Maximum length of value."),
    ("media", ["link", "meta", "source", "style"], "AnyString", "Applicable media."),
    ("method", ["form"], FORM_METHODS, "Variant to use for form submission."),
    ("min", ["input"], DATE_OR_NUMBER, "Minimum value."),
    ("min", ["meter"], "AnyNumber", "Lower bound of range."),
    ("minlength", ["input", "textarea"], "NonNegativeInteger", "Minimum length of value."),
    ("multiple", ["input", "select"], "PresentIfTrue", "Whether to allow multiple values."),
    ("muted", ["audio", "video"], "PresentIfTrue", "Whether to mute the media resource by default."),
    ("name", ["button", "fieldset", "input", "output", "select", "textarea"], "AnyString", "Name of the element to use for form submission and in the form.elements API."),
    ("name", ["details"], "AnyString", "Name of group of mutually-exclusive details elements."),
    ("name", ["form"], "AnyString", "Name of form to use in the document.forms API."),
    ("name", ["iframe", "object"], TARGET_OR_STR, "Name of content navigable."),
    ("name", ["map"], "AnyString", "Name of image map to reference from the usemap attribute."),
    ("name", ["meta"], "AnyString", "Metadata name."),
    ("name", ["slot"], "AnyString", "Name of shadow tree slot."),
    ("nomodule", ["script"], "PresentIfTrue", "Prevents execution in user agents that support module scripts."),
    ("novalidate", ["form"], "PresentIfTrue", "Bypass form control validation for form submission."),
    ("open", ["details"], "PresentIfTrue", "Whether the details are visible."),
    ("open", ["dialog"], "PresentIfTrue", "Whether the dialog box is showing."),
    ("optimum", ["meter"], "AnyNumber", "Optimum value in gauge."),
    ("pattern", ["input"], "AnyString", "Pattern to be matched by the form control's value."),
    ("ping", ["a", "area"], STR_LIST_SPACE, "URLs to ping."),
    ("placeholder", ["input", "textarea"], "AnyString", "User-visible label to be placed within the form control."),
    ("playsinline", ["video"], "PresentIfTrue", "Encourage the user agent to display video content within the element's playback area."),
    ("popovertarget", ["button", "input"], "AnyString", "Targets a popover element to toggle, show, or hide."),
    ("popovertargetaction", ["button", "input"], ("kw", ["toggle", "show", "hide"]), "Indicates whether a targeted popover element is to be toggled, shown, or hidden."),
    ("poster", ["video"], "AnyString", "Poster frame to show prior to video playback."),
    ("preload", ["audio", "video"], ("any", ["NoneToNoneWord", "AutoToAutoWord", ("kw", ["metadata"])]), "Hints how much buffering the media resource will likely need."),
    ("readonly", ["input", "textarea"], "PresentIfTrue", "Whether to allow the value to be edited by the user."),
    ("referrerpolicy", ["a", "area", "iframe", "img", "link", "script"], ("any", [("kw", ["no-referrer", "no-referrer-when-downgrade", "same-origin", "origin", "strict-origin", "origin-when-cross-origin", "strict-origin-when-cross-origin", "unsafe-url"]), "NoneToEmpty"]), "Referrer policy for fetches initiated by the element."),
    ("rel", ["a", "area", "form", "link"], ("list", " ", True, ("kw", "link types")), "Relationship between the location in the document containing the hyperlink and the destination resource."),
    ("required", ["input", "select", "textarea"], "PresentIfTrue", "Whether the control is required for form submission."),
    ("reversed", ["ol"], "PresentIfTrue", "Number the list backwards."),
    ("rows", ["textarea"], "PositiveInteger", "Number of lines to show."),
    ("rowspan", ["td", "th"], "NonNegativeInteger", "Number of rows that the cell is to span."),
    ("sandbox", ["iframe"], ("list", " ", True, ("kw", "sandbox tokens")), "Security rules for nested content."),
    ("scope", ["th"], ("kw", ["row", "col", "rowgroup", "colgroup"]), "Specifies which cells the header cell applies to."),
    ("selected", ["option"], "PresentIfTrue", "Whether the option is selected by default."),
    ("shadowrootclonable", ["template"], "PresentIfTrue", "Sets clonable on a declarative shadow root."),
    ("shadowrootcustomelementregistry", ["template"], "PresentIfTrue", "Enables declarative shadow roots to indicate they will use a custom element registry."),
    ("shadowrootdelegatesfocus", ["template"], "PresentIfTrue", "Sets delegates focus on a declarative shadow root."),
    ("shadowrootmode", ["template"], ("kw", ["open", "closed"]), "Enables streaming declarative shadow roots."),
    ("shadowrootserializable", ["template"], "PresentIfTrue", "Sets serializable on a declarative shadow root."),
    ("shape", ["area"], ("kw", ["circle", "default", "poly", "rect"]), "The kind of shape to be created in an image map."),
    ("size", ["input", "select"], "PositiveInteger", "Size of the control."),
    ("sizes", ["img", "source"], SIZES, SIZES_DOC.format(note="")),
    ("sizes", ["link"], ("list", " ", False, "WidthByHeight"), "Sizes of the icons (for rel=\"icon\"). Expects an array of sizes, each an array of two integers (width and height)."),
    ("span", ["col", "colgroup"], "PositiveInteger", "Number of columns spanned by the element."),
    ("src", ["audio", "embed", "iframe", "img", "input", "script", "source", "track", "video"], "AnyString", "Address of the resource."),
    ("srcdoc", ["iframe"], "AnyString", "A document to render in the iframe."),
    ("srclang", ["track"], "AnyString", "Language of the text track."),
    ("srcset", ["img", "source"], SRCSET, SRCSET_DOC.format(note="")),
    ("start", ["ol"], "AnyInteger", "Starting value of the list."),
    ("step", ["input"], ("any", ["PositiveNumber", ("kw", ["any"])]), "Granularity to be matched by the form control's value."),
    ("target", ["a", "area"], TARGET_OR_STR, "Navigable for hyperlink navigation."),
    ("target", ["base"], TARGET_OR_STR, "Default navigable for hyperlink navigation and form submission."),
    ("target", ["form"], TARGET_OR_STR, "Navigable for form submission."),
    ("type", ["a", "link"], "AnyString", "Hint for the type of the referenced resource."),
    ("type", ["button"], ("kw", ["submit", "reset", "button"]), "Type of button."),
    ("type", ["embed", "object", "source"], "AnyString", "Type of embedded resource."),
    ("type", ["input"], ("kw", "input types"), "Type of form control."),
    ("type", ["ol"], ("kw", ["1", "a", "A", "i", "I"]), "Kind of list marker."),
    ("type", ["script"], ("any", [("kw", ["module"]), "AnyString"]), "Type of script."),
    ("usemap", ["img"], "AnyString", "Name of image map to use."),
    ("value", ["button", "option"], "AnyString", "Value to be used for form submission."),
    ("value", ["data"], "AnyString", "Machine-readable value."),
    ("value", ["input"], ("any", ["AnyString", "AnyNumber", "DateOrTime", "ColorText", ("list", ",", False, "AnyString")]), "Value of the form control."),
    ("value", ["li"], "AnyInteger", "Ordinal value of the list item."),
    ("value", ["meter", "progress"], "AnyNumber", "Current value of the element."),
    ("width", ["canvas", "embed", "iframe", "img", "input", "object", "source", "video"], "NonNegativeInteger", "Horizontal dimension."),
    ("wrap", ["textarea"], ("kw", ["soft", "hard"]), "How the value of the form control is to be wrapped for form submission."),
]

# ---- Elements: (tag, description, element-specific attributes) ----

ELEMENTS = [
    ("a", "Hyperlink.", "download href hreflang ping referrerpolicy rel target type"),
    ("abbr", "Abbreviation.", ""),
    ("address", "Contact information for a page or article element.", ""),
    ("area", "Hyperlink or dead area on an image map.", "alt coords download href ping referrerpolicy rel shape target"),
    ("article", "Self-contained syndicatable or reusable composition.", ""),
    ("aside", "Sidebar for tangentially related content.", ""),
    ("audio", "Audio player.", "autoplay controls crossorigin loop muted preload src"),
    ("b", "Keywords.", ""),
    ("base", "Base URL and default target navigable for hyperlinks and forms.", "href target"),
    ("bdi", "Text directionality isolation.", ""),
    ("bdo", "Text directionality formatting.", ""),
    ("blockquote", "A section quoted from another source.", "cite"),
    ("body", "Document body.", ""),
    ("br", "Line break, e.g. in poem or postal address.", ""),
    ("button", "Button control.", "command commandfor disabled form formaction formenctype formmethod formnovalidate formtarget name popovertarget popovertargetaction type value"),
    ("canvas", "Scriptable bitmap canvas.", "height width"),
    ("caption", "Table caption.", ""),
    ("cite", "Title of a work.", ""),
    ("code", "Computer code.", ""),
    ("col", "Table column.", "span"),
    ("colgroup", "Group of columns in a table.", "span"),
    ("data", "Machine-readable equivalent.", "value"),
    ("datalist", "Container for options for combo box control.", ""),
    ("dd", "Content for corresponding dt element(s).", ""),
    ("del", "A removal from the document.", "cite datetime"),
    ("details", "Disclosure control for hiding details.", "name open"),
    ("dfn", "Defining instance.", ""),
    ("dialog", "Dialog box or window.", "open"),
    ("div", "Generic flow container, or container for name-value groups in dl elements.", ""),
    ("dl", "Association list consisting of zero or more name-value groups.", ""),
    ("dt", "Legend for corresponding dd element(s).", ""),
    ("em", "Stress emphasis.", ""),
    ("embed", "Plugin.", "height src type width"),
    ("fieldset", "Group of form controls.", "disabled form name"),
    ("figcaption", "Caption for figure.", ""),
    ("figure", "Figure with optional caption.", ""),
    ("footer", "Footer for a page or section.", ""),
    ("form", "User-submittable form.", "accept-charset action autocomplete enctype method name novalidate rel target"),
    ("h1", "Heading.", ""),
    ("h2", "Heading.", ""),
    ("h3", "Heading.", ""),
    ("h4", "Heading.", ""),
    ("h5", "Heading.", ""),
    ("h6", "Heading.", ""),
    ("head", "Container for document metadata.", ""),
    ("header", "Introductory or navigational aids for a page or section.", ""),
    ("hgroup", "Heading container.", ""),
    ("hr", "Thematic break.", ""),
    ("html", "Root element.", ""),
    ("i", "Alternate voice.", ""),
    ("iframe", "Child navigable.", "allow allowfullscreen height loading name referrerpolicy sandbox src srcdoc width"),
    ("img", "Image.", "alt crossorigin decoding fetchpriority height ismap loading referrerpolicy sizes src srcset usemap width"),
    ("input", "Form control.", "accept alpha alt autocomplete checked colorspace dirname disabled form formaction formenctype formmethod formnovalidate formtarget height list max maxlength min minlength multiple name pattern placeholder popovertarget popovertargetaction readonly required size src step type value width"),
    ("ins", "An addition to the document.", "cite datetime"),
    ("kbd", "User input.", ""),
    ("label", "Caption for a form control.", "for"),
    ("legend", "Caption for fieldset.", ""),
    ("li", "List item.", "value"),
    ("link", "Link metadata.", "as blocking color crossorigin disabled fetchpriority href hreflang imagesizes imagesrcset integrity media referrerpolicy rel sizes type"),
    ("main", "Container for the dominant contents of the document.", ""),
    ("map", "Image map.", "name"),
    ("mark", "Highlight.", ""),
    ("menu", "Menu of commands.", ""),
    ("meta", "Text metadata.", "charset content http-equiv media name"),
    ("meter", "Gauge.", "high low max min optimum value"),
    ("nav", "Section with navigational links.", ""),
    ("noscript", "Fallback content for script.", ""),
    ("object", "Image, child navigable, or plugin.", "data form height name type width"),
    ("ol", "Ordered list.", "reversed start type"),
    ("optgroup", "Group of options in a list box.", "disabled label"),
    ("option", "Option in a list box or combo box control.", "disabled label selected value"),
    ("output", "Calculated output value.", "for form name"),
    ("p", "Paragraph.", ""),
    ("picture", "Image.", ""),
    ("pre", "Block of preformatted text.", ""),
    ("progress", "Progress bar.", "max value"),
    ("q", "Quotation.", "cite"),
    ("rp", "Parenthesis for ruby annotation text.", ""),
    ("rt", "Ruby annotation text.", ""),
    ("ruby", "Ruby annotation(s).", ""),
    ("s", "Inaccurate text.", ""),
    ("samp", "Computer output.", ""),
    ("script", "Embedded script.", "async blocking crossorigin defer fetchpriority integrity nomodule referrerpolicy src type"),
    ("search", "Container for search controls.", ""),
    ("section", "Generic document or application section.", ""),
    ("select", "List box control.", "autocomplete disabled form multiple name required size"),
    ("slot", "Shadow tree slot.", "name"),
    ("small", "Side comment.", ""),
    ("source", "Image source for img or media source for video or audio.", "height media sizes src srcset type width"),
    ("span", "Generic phrasing container.", ""),
    ("strong", "Importance.", ""),
    ("style", "Embedded styling information.", "blocking media"),
    ("sub", "Subscript.", ""),
    ("summary", "Caption for details.", ""),
    ("sup", "Superscript.", ""),
    ("table", "Table.", ""),
    ("tbody", "Group of rows in a table.", ""),
    ("td", "Table cell.", "colspan headers rowspan"),
    ("template", "Template.", "shadowrootclonable shadowrootcustomelementregistry shadowrootdelegatesfocus shadowrootmode shadowrootserializable"),
    ("textarea", "Multiline text controls.", "autocomplete cols dirname disabled form maxlength minlength name placeholder readonly required rows wrap"),
    ("tfoot", "Group of footer rows in a table.", ""),
    ("th", "Table header cell.", "abbr colspan headers rowspan scope"),
    ("thead", "Group of heading rows in a table.", ""),
    ("time", "Machine-readable equivalent of date- or time-related data.", "datetime"),
    ("title", "Document title.", ""),
    ("tr", "Table row.", ""),
    ("track", "Timed text track.", "default kind label src srclang"),
    ("u", "Unarticulated annotation.", ""),
    ("ul", "List.", ""),
    ("var", "Variable.", ""),
    ("video", "Video player.", "autoplay controls crossorigin height loop muted playsinline poster preload src width"),
    ("wbr", "Line breaking opportunity.", ""),
]

ATTRS.append(("color", ["link"], "ColorText", "Color to use when customizing a site's icon (for rel=\"mask-icon\")."))

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
# The raw text elements: their body is text, never markup.
TEXT_ONLY = {"script", "style"}

FIXED_KINDS = [
    "PresentIfTrue", "NoneToNoneWord", "NoneToEmpty", "NoneToUndefinedWord", "AutoToAutoWord",
    "BoolToTrueFalse", "BoolToYesNo", "BoolToOnOff", "DirectionLtrRtl", "AnyString",
    "OneCharacter", "AnyInteger", "NonNegativeInteger", "PositiveInteger", "AnyNumber",
    "PositiveNumber", "DateOrTime", "DurationText", "ColorText", "WidthByHeight",
    "SrcsetCandidate", "SizesEntry",
]


def fail(message):
    sys.exit("make_tables: " + message)


def byte_key(text):
    return text.encode("utf-8")


class Builder:
    def __init__(self):
        self.keywords = []  # (text, docs)
        self.pool = []      # C++ expressions of AttrType

    def keyword_range(self, words):
        if isinstance(words, str):
            entries = ROLES if words == "ARIA roles" else [(w, "") for w in LONG_LISTS[words]]
        else:
            entries = [(w, "") for w in words]
        n = len(entries)
        for start in range(len(self.keywords) - n + 1):
            if self.keywords[start:start + n] == entries:
                return start, n
        self.keywords.extend(entries)
        return len(self.keywords) - n, n

    def pool_run(self, exprs):
        n = len(exprs)
        for start in range(len(self.pool) - n + 1):
            if self.pool[start:start + n] == exprs:
                return start
        self.pool.extend(exprs)
        return len(self.pool) - n

    def expr(self, t):
        if isinstance(t, str):
            if t not in FIXED_KINDS:
                fail("unknown kind " + t)
            return "AttrType::of(AttrKind::%s)" % t
        if t[0] == "kw":
            start, n = self.keyword_range(t[1])
            return "AttrType::keywords(%d, %d)" % (start, n)
        if t[0] == "any":
            members = [self.expr(m) for m in t[1]]
            return "AttrType::any_of(%d, %d)" % (self.pool_run(members), len(members))
        if t[0] == "list":
            sep = {" ": "U' '", ",": "U','"}[t[1]]
            item = self.pool_run([self.expr(t[3])])
            return "AttrType::list(%s, %s, %d)" % (sep, "true" if t[2] else "false", item)
        fail("unknown type %r" % (t,))


def cxx_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def packable(name):
    return all(c.islower() or c == "-" or c.isdigit() for c in name)


def main():
    if len(sys.argv) != 2:
        fail("usage: make_tables.py OUTPUT_DIR")
    out_dir = sys.argv[1]
    if len(ELEMENTS) != 112:
        fail("%d elements" % len(ELEMENTS))
    tags = [e[0] for e in ELEMENTS]
    if sorted(tags, key=byte_key) != tags or len(set(tags)) != len(tags):
        fail("tags are not in byte order")
    if len(GLOBALS) != 76:
        fail("%d globals" % len(GLOBALS))
    global_names = [g[0] for g in GLOBALS]
    if sorted(global_names, key=byte_key) != global_names:
        fail("globals are not in byte order")
    for name, _, docs in GLOBALS:
        if not docs.endswith("."):
            fail(name + ": description must end with a period")

    # Keyword lists: the longest first, so a shorter list can reuse a tail.
    b = Builder()
    every_kw = []

    def collect(t):
        if isinstance(t, tuple):
            if t[0] == "kw":
                every_kw.append(t[1])
            elif t[0] == "any":
                for m in t[1]:
                    collect(m)
            elif t[0] == "list":
                collect(t[3])
    for _, t, _ in GLOBALS:
        collect(t)
    for _, _, t, _ in ATTRS:
        collect(t)

    def kw_len(words):
        if isinstance(words, str):
            return len(ROLES) if words == "ARIA roles" else len(LONG_LISTS[words])
        return len(words)
    for words in sorted(every_kw, key=kw_len, reverse=True):
        b.keyword_range(words)

    attrs = sorted(ATTRS, key=lambda a: (byte_key(a[0]), byte_key(a[1][0])))
    rows = [(n, d, b.expr(t)) for n, t, d in GLOBALS]
    for name, _, t, docs in attrs:
        if name in global_names:
            fail(name + " is a global attribute")
        if not docs.endswith("."):
            fail(name + ": description must end with a period")
        rows.append((name, docs, b.expr(t)))

    # Each attribute of a tag names exactly one entry that lists the tag.
    index_of = {}
    for i, (name, elements, _, _) in enumerate(attrs):
        for tag in elements:
            if (tag, name) in index_of:
                fail("%s has two entries for %s" % (tag, name))
            index_of[(tag, name)] = 76 + i
    indices = []
    tag_rows = []
    used = set()
    for tag, docs, names in ELEMENTS:
        names = names.split()
        if sorted(names, key=byte_key) != names:
            fail(tag + ": attributes are not in byte order")
        start = len(indices)
        for name in names:
            if (tag, name) not in index_of:
                fail("no entry for %s on %s" % (name, tag))
            indices.append(index_of[(tag, name)])
            used.add((tag, name))
        body = "Void" if tag in VOID else "Text" if tag in TEXT_ONLY else "Content"
        tag_rows.append((tag, docs, start, len(names), body))
    if used != set(index_of):
        fail("entries name elements that do not list them: %s" % sorted(set(index_of) - used))
    for name in tags + [r[0] for r in rows]:
        if not packable(name):
            fail("not a valid name: " + name)

    out = []
    w = out.append
    w("// The typed HTML element and attribute tables, generated by")
    w("// tools/html-typed-tables/make_tables.py from the data in that script;")
    w("// edit the script and run it again rather than this file.")
    w('#include "data/typed_tables.h"')
    w("")
    w("namespace orvel::html {")
    w("")
    w("constexpr Keyword kKeywords[kKeywordCount] = {")
    for text, docs in b.keywords:
        w("    {%s, %s}," % (cxx_string(text), cxx_string(docs)))
    w("};")
    w("")
    w("constexpr AttrType kTypePool[kTypePoolSize] = {")
    for e in b.pool:
        w("    %s," % e)
    w("};")
    w("")
    w("constexpr TypedAttr kTypedAttrs[kTypedAttrCount] = {")
    for name, docs, e in rows:
        w("    {%s, %s, %s}," % (cxx_string(name), cxx_string(docs), e))
    w("};")
    w("")
    w("constexpr uint16_t kTagAttrIndices[kTagAttrIndexCount] = {")
    for i in range(0, len(indices), 12):
        w("    " + ", ".join(str(x) for x in indices[i:i + 12]) + ",")
    w("};")
    w("")
    w("constexpr TypedTag kTypedTags[kTypedTagCount] = {")
    for tag, docs, start, n, body in tag_rows:
        w("    {%s, %s, %d, %d, TagBody::%s}," % (cxx_string(tag), cxx_string(docs), start, n, body))
    w("};")
    w("")
    w("}  // namespace orvel::html")
    sizes = [
        "// The sizes of the typed HTML tables, generated with them by",
        "// tools/html-typed-tables/make_tables.py.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "",
        "namespace orvel::html {",
        "",
        "inline constexpr std::size_t kKeywordCount = %d;" % len(b.keywords),
        "inline constexpr std::size_t kTypePoolSize = %d;" % len(b.pool),
        "inline constexpr std::size_t kTypedAttrCount = %d;" % len(rows),
        "inline constexpr std::size_t kTagAttrIndexCount = %d;" % len(indices),
        "inline constexpr std::size_t kTypedTagCount = %d;" % len(tag_rows),
        "",
        "}  // namespace orvel::html",
    ]
    with open(os.path.join(out_dir, "typed_tables.cpp"), "w") as f:
        f.write("\n".join(out) + "\n")
    with open(os.path.join(out_dir, "typed_table_sizes.h"), "w") as f:
        f.write("\n".join(sizes) + "\n")


if __name__ == "__main__":
    main()
