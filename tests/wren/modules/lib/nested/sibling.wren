var Sibling = "sibling"
